// Entry names: sanitising into a name that can never leave the extraction root, and the
// UTF-8 to wide conversion with its record-length limit.
#include <gtest/gtest.h>

#include "content/sysEntryName.h"
#include "core/sysString.h"

TEST(EntryNameTest, SanitisedNamesAreRelativeWithoutClimbingComponents) {
  const struct {
    const wchar_t* stored;
    const wchar_t* sanitised;
  } cases[] = {
      {L"vortex_data/sun.c4e", L"vortex_data/sun.c4e"},
      {L"C:\\temp\\x", L"temp\\x"},
      {L"/abs/x", L"abs/x"},
      {L"a/../../b", L"b"},
      {L"../b", L"b"},
      {L"C:..\\C:\\..\\x", L"x"},
      {L"\\\\server\\share\\x", L"server\\share\\x"},
      {L"a/b/..", L""},
      {L"..", L""},
      {L"a/..b/...\\c..", L"a/..b/...\\c.."},
      {L"./x/./y", L"./x/./y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << sysWideToUtf8(c.stored));
    const std::wstring name = sysSanitiseEntryName(c.stored);
    EXPECT_EQ(name, c.sanitised);
    for (const std::string& part : sysSplitEntryName(name)) EXPECT_NE(part, "..");
  }
  EXPECT_EQ(sysSplitEntryName(L"./x\\./y//z/"), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(EntryNameTest, RecordNamesAreUtf8WithinTheUtf16Limit) {
  // e-acute, a CJK character, a character beyond the BMP (two UTF-16 units), a stray byte.
  EXPECT_EQ(sysEntryRecordName("\xC3\xA9/\xE6\x97\xA5/\xF0\x9F\x8E\xB5\xFF"),
            std::wstring(L"\u00E9/\u65E5/\U0001F3B5\uFFFD"));
  // A broken sequence becomes one U+FFFD, as everywhere in the program, and keeps what follows.
  EXPECT_EQ(sysEntryRecordName("a\xE2\x82" "b"), std::wstring(L"a\uFFFDb"));
  EXPECT_EQ(sysWideToUtf8(L"\u00E9/\u65E5/\U0001F3B5"), "\xC3\xA9/\xE6\x97\xA5/\xF0\x9F\x8E\xB5");

  std::string pairs;
  for (int i = 0; i < 130; ++i) pairs += "\xF0\x9F\x8E\xB5";
  EXPECT_TRUE(sysEntryRecordName(pairs).has_value()) << "260 units fit";
  EXPECT_FALSE(sysEntryRecordName(pairs + "x").has_value()) << "261 units do not";
}
