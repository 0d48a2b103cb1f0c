// sysApp's start-up and shutdown in this process, with the dialog answered by a key and
// every message box caught by the test sink.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../demo/demoContent.h"
#include "tests/support/gtkDialogKey.h"
#include "app/sysApp.h"
#include "appTestRun.h"
#include "core/sysTimer.h"
#include "demo/sysHeadless.h"
#include "gfx/sysD3D11.h"
#include "platform/sysDisplay.h"
#include "platform/sysKeys.h"
#include "platform/sysMessage.h"
#include "platform/sysMessageBox.h"
#include "platform/sysWindow.h"

namespace {

namespace fs = std::filesystem;

class AppStartUp : public ::testing::Test {
protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY (run under xvfb-run)";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // Runs Initialize with the dialog answered by `key`, then `between` if it succeeded,
  // then Shutdown; returns Initialize's result.
  template <typename F>
  bool RunStartUp(guint key, F between, bool bClearResolution = false) {
    testsupport::DialogKey press{key};
    press.bClearResolution = bClearResolution;
    const guint source = g_timeout_add(20, testsupport::SendKeyToDialog, &press);
    sysApp app;
    const bool ok = app.Initialize();
    if (!press.bSent) g_source_remove(source);
    EXPECT_TRUE(press.bSent) << "the dialog never appeared";
    m_strDialogAdapter = press.strAdapter;
    if (ok) between(app);
    app.Shutdown();
    EXPECT_EQ(app.m_pGraphics, nullptr);
    EXPECT_EQ(app.m_hWnd, nullptr);
    EXPECT_EQ(g_pApp, nullptr);
    EXPECT_EQ(g_hWnd, nullptr);
    EXPECT_EQ(g_pTimer, nullptr);
    return ok;
  }
  bool RunStartUp(guint key) {
    return RunStartUp(key, [](sysApp&) {});
  }

  std::string m_strDialogAdapter;  // the adapter line of the last dialog
};

TEST_F(AppStartUp, AMissingShaderShowsTheExceptionBoxAndShutsDownCleanly) {
  demotest::TempWorkDir dir;
  std::string why;
  ASSERT_TRUE(apptest::WriteArchive(dir.Path(), &why, apptest::ArchiveContent::TestContent, "blur_PS.cso")) << why;
  sysMessageBoxCapture boxes;
  EXPECT_FALSE(RunStartUp(GDK_KEY_Return));
  ASSERT_EQ(boxes.Calls().size(), 1u);
  const sysMessageBoxCall& box = boxes.Calls()[0];
  EXPECT_EQ(box.strCaption, L"sysException");
  EXPECT_NE(box.strText.find(L"vortex_data/blur_PS.cso"), std::wstring::npos);
  EXPECT_FALSE(fs::exists(dir.Path() / "vortex_data"));
}

TEST_F(AppStartUp, WithAllContentStartUpSucceedsAndShutdownRemovesTheFolder) {
  demotest::TempWorkDir dir;
  std::string why;
  ASSERT_TRUE(apptest::WriteArchive(dir.Path(), &why, apptest::ArchiveContent::TestContent)) << why;
  sysMessageBoxCapture boxes;
  std::string strRendering;
  EXPECT_TRUE(RunStartUp(GDK_KEY_Return, [&strRendering](sysApp&) {
    ASSERT_NE(g_pDevice, nullptr);
    strRendering = g_pDevice->GetAdapterInfo().Description;
  }));
  EXPECT_TRUE(boxes.Calls().empty());
  EXPECT_FALSE(fs::exists(dir.Path() / "vortex_data"));
  // The dialog named the adapter that rendered.
  EXPECT_FALSE(strRendering.empty());
  EXPECT_EQ(m_strDialogAdapter, strRendering);
}

TEST_F(AppStartUp, WithNothingSelectedDemoStartsAtTheDesktopSize) {
  demotest::TempWorkDir dir;
  std::string why;
  ASSERT_TRUE(apptest::WriteArchive(dir.Path(), &why, apptest::ArchiveContent::TestContent)) << why;
  sysDisplayInfo display;
  ASSERT_TRUE(QueryPrimaryDisplay(&display, &why)) << why;
  sysMessageBoxCapture boxes;
  int32_t width = 0;
  int32_t height = 0;
  const bool ok = RunStartUp(
      GDK_KEY_Return,
      [&](sysApp& app) {
        width = app.m_iWidth;
        height = app.m_iHeight;
      },
      true);
  EXPECT_TRUE(ok) << "a start with nothing selected failed";
  EXPECT_TRUE(boxes.Calls().empty());
  EXPECT_EQ(width, display.desktop.iWidth);
  EXPECT_EQ(height, display.desktop.iHeight);
}

TEST_F(AppStartUp, EscapeOnTheDialogEndsWithoutABox) {
  demotest::TempWorkDir dir;
  std::string why;
  ASSERT_TRUE(apptest::WriteArchive(dir.Path(), &why, apptest::ArchiveContent::TestContent)) << why;
  sysMessageBoxCapture boxes;
  EXPECT_FALSE(RunStartUp(GDK_KEY_Escape));
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(AppStartUp, TheLoopEndsOnQuitOnEscapeAndAtTheEndOfTheSequence) {
  demotest::TempWorkDir dir;
  std::string why;
  ASSERT_TRUE(apptest::WriteArchive(dir.Path(), &why, apptest::ArchiveContent::TestContent)) << why;
  sysMessageBoxCapture boxes;
  const bool ok = RunStartUp(GDK_KEY_Return, [](sysApp& app) {
    // A posted quit ends the loop in the pass that retrieves it.
    PostQuitMessage(0);
    app.Run();
    // Escape ends it at the next frame, before anything is drawn.
    app.m_pKeys[VK_ESCAPE] = 1;
    app.Run();
    app.m_pKeys[VK_ESCAPE] = 0;
    // At 86000 ms: the frame that reaches it and one more, then the loop ends by itself.
    sysManualClock clock;
    app.m_pTimer->SetClockSource(clock);
    app.m_pTimer->Reset();
    clock.SetMilliseconds(86000);
    app.Run();
    EXPECT_EQ(app.m_pTimer->m_llElapsed, 86000);
    app.Shutdown();  // while the borrowed clock still lives
  });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(boxes.Calls().empty());
}

}  // namespace
