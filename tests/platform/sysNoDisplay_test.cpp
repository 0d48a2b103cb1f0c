// Without an X display every part that needs one reports it and nothing crashes. Each
// case runs in a child process whose DISPLAY is removed first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sysDisplay.h"
#include "platform/sysMessageBox.h"
#include "platform/sysSettingsDialog.h"
#include "platform/sysWindow.h"

namespace {

// Called in the child only, so the parent test process keeps its display for other tests. Both
// variables go, so a toolkit finds neither an X11 nor a Wayland server through them.
void ForgetDisplay() {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
}

// Turns the result into the two things EXPECT_EXIT can match from outside, the exit code and the
// text on stderr. That is why callers fold all their conditions into ok.
[[noreturn]] void Finish(bool ok, const std::string& error) {
  std::fprintf(stderr, "%s\n", error.c_str());
  std::exit(ok ? 0 : 1);
}

}  // namespace

class sysNoDisplayDeathTest : public ::testing::Test {
protected:
  // The threadsafe style starts the test binary anew for the child instead of only forking, so the
  // child does not inherit library state from earlier tests.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(sysNoDisplayDeathTest, WindowCreationFailsWithAReason) {
  EXPECT_EXIT(
      {
        ForgetDisplay();
        std::string error;
        sysWindowDesc desc;
        desc.iWidth = 64;
        desc.iHeight = 48;
        sysWindow* window = sysWindow::Create(desc, &error);
        Finish(window == nullptr && !error.empty(), error);
      },
      ::testing::ExitedWithCode(0), "no display");
}

// bAccepted starts as true so that the check proves the dialog cleared it. The two reasons are
// joined by " / ", which lets one pattern demand "no display" in each.
TEST_F(sysNoDisplayDeathTest, DisplayQueryAndDialogFailWithAReason) {
  EXPECT_EXIT(
      {
        ForgetDisplay();
        sysDisplayInfo info;
        std::string queryError;
        const bool queried = QueryPrimaryDisplay(&info, &queryError);
        sysDialogSettings settings;
        settings.bAccepted = true;
        std::string dialogError;
        const sysDialogOutcome outcome = RunSettingsDialog(L"llvmpipe", &settings, &dialogError);
        Finish(!queried && !queryError.empty() && outcome == sysDialogOutcome::NoDisplay && !settings.bAccepted &&
                   !dialogError.empty(),
               queryError + " / " + dialogError);
      },
      ::testing::ExitedWithCode(0), "no display.* / no display");
}

// Not being shown is the expected result here, hence exit code 0 for false.
TEST_F(sysNoDisplayDeathTest, MessageBoxFallsBackToStderr) {
  EXPECT_EXIT(
      {
        ForgetDisplay();
        const bool shown = ShowStepErrorMessageBox(nullptr, L"m_pD3D11->Initialize");
        std::exit(shown ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "rock'n'error: m_pD3D11->Initialize");
}
