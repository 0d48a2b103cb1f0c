/*
 * Checks how a monitor's raw mode list becomes the sorted list of sizes, the refresh text and the
 * output line, and how a default or chosen index picks from that list. Most cases feed hand-built
 * monitors through Assign and need no display. The last one asks the X server itself, through
 * QueryPrimaryDisplay and then Enumerate, and is skipped when DISPLAY is unset.
 */
#include "platform/sysDisplay.h"

#include <gtest/gtest.h>

#include "platformTestUtil.h"

namespace {

sysDisplayInfo Monitor(std::vector<sysDisplayModeInfo> modes, sysDisplayModeInfo desktop) {
  sysDisplayInfo info;
  info.strName = L"Test Monitor";
  info.modes = std::move(modes);
  info.desktop = desktop;
  return info;
}

}  // namespace

TEST(sysDisplay, ModesAreDeduplicatedAndSortedByWidthThenHeight) {
  // 1920 x 1080 at two refresh rates, and sizes listed out of order.
  sysDisplayEnum displays;
  displays.Assign(L"adapter", Monitor({{1920, 1080, 60}, {1920, 1080, 59}, {1280, 720, 60}, {1280, 1024, 75},
                                       {800, 600, 60}, {1280, 720, 50}},
                                      {1920, 1080, 60}));
  // Six entries shrink to four: the refresh rate does not tell modes apart, and the two 1280 wide
  // sizes are ordered by height.
  const std::vector<sysMode> expected = {{800, 600}, {1280, 720}, {1280, 1024}, {1920, 1080}};
  EXPECT_EQ(displays.m_lstModes, expected);
  EXPECT_EQ(DefaultModeIndex(displays.m_lstModes, displays.m_desktop), 3);
  EXPECT_EQ(displays.m_strRefresh, L"60");
  EXPECT_EQ(displays.OutputLine(), L"Test Monitor @60Hz");
  EXPECT_EQ(displays.m_strAdapter, L"adapter");
}

TEST(sysDisplay, DefaultSelectionAndChosenModeRules) {
  const std::vector<sysMode> modes = {{1280, 720}, {1920, 1080}};
  EXPECT_EQ(DefaultModeIndex(modes, {1920, 1080}), 1);
  EXPECT_EQ(DefaultModeIndex(modes, {2560, 1440}), 2);  // no match: the number of modes
  // For an empty list 0 is again the number of modes, so it means no match and not the first
  // entry.
  EXPECT_EQ(DefaultModeIndex({}, {1920, 1080}), 0);

  // Past the end, and below 0 (compared unsigned), the fallback stands in.
  const sysMode fallback{2560, 1440};
  struct Case {
    int32_t index;
    sysMode mode;
  };
  // Index 2 is what DefaultModeIndex gives for no match in a list of two, so its result can go
  // straight into ModeAt and yields the fallback.
  const Case cases[] = {{0, {1280, 720}}, {1, {1920, 1080}}, {2, fallback}, {-1, fallback}, {INT32_MIN, fallback}};
  for (const Case& c : cases) EXPECT_EQ(ModeAt(modes, c.index, fallback), c.mode) << c.index;
  EXPECT_EQ(ModeAt({}, 0, fallback), fallback);
}

TEST(sysDisplay, NoModesLeaveTheRefreshEmptyAndLongNamesAreCut) {
  sysDisplayEnum displays;
  displays.Assign(std::wstring(300, L'a'), Monitor({}, {1280, 1024, 60}));
  EXPECT_TRUE(displays.m_lstModes.empty());
  // The desktop mode says 60 here, yet the text stays empty: a desktop rate alone does not fill it
  // when no modes are listed.
  EXPECT_EQ(displays.m_strRefresh, L"");
  EXPECT_EQ(displays.OutputLine(), L"Test Monitor @Hz");
  EXPECT_EQ(displays.m_strAdapter, std::wstring(127, L'a'));
  // Non-ASCII names are kept whole.
  displays.Assign(L"Ger\u00e4t", Monitor({{-1, 5, 60}, {640, 480, 60}}, {640, 480, 60}));
  EXPECT_EQ(displays.m_strAdapter, L"Ger\u00e4t");
  // The entry with width -1 is dropped, leaving only the usable size.
  EXPECT_EQ(displays.m_lstModes, (std::vector<sysMode>{{640, 480}}));
}

TEST(sysDisplay, PrimaryDisplayOfTheXServer) {
  SKIP_WITHOUT_DISPLAY();
  sysDisplayInfo info;
  std::string error;
  ASSERT_TRUE(QueryPrimaryDisplay(&info, &error)) << error;
  EXPECT_GT(info.desktop.iWidth, 0);
  EXPECT_GT(info.desktop.iHeight, 0);
  ASSERT_FALSE(info.modes.empty());

  sysDisplayEnum displays;
  ASSERT_TRUE(displays.Enumerate(L"llvmpipe", &error)) << error;
  // This expects a server whose primary display runs at 60 Hz; another rate fails here.
  EXPECT_EQ(displays.m_strRefresh, L"60");
  EXPECT_EQ(displays.OutputLine(), info.strName + L" @60Hz");
  // The desktop size is one of the listed modes, so the dialog preselects it.
  EXPECT_LT(static_cast<size_t>(DefaultModeIndex(displays.m_lstModes, displays.m_desktop)),
            displays.m_lstModes.size());
}
