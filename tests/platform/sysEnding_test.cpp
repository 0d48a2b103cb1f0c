// How the program's end is asked for: a second Ctrl+C hurries only a start-up, and a
// display that goes away becomes one quit message whichever toolkit opened its
// connection first. Each case runs in a child process (signal handlers, a private X
// server and toolkits of its own).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/sysDisplayLoss.h"
#include "platform/sysGtk.h"
#include "platform/sysMessage.h"
#include "platform/sysMessageBox.h"
#include "platform/sysSignals.h"
#include "platform/sysWindow.h"
#include "tests/support/privateXServer.h"

namespace {

[[noreturn]] void Finish(bool ok, const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::exit(ok ? 0 : 1);
}

// GTK and an SDL window on a private server, in either order; the server killed; then
// the quit messages counted, GTK's connection read, a box asked for and the window closed.
void LoseTheDisplay(bool bGtkFirst) {
  testsupport::PrivateXServer server(64, 48);
  if (server.Display().empty()) Finish(false, "Xvfb did not start");
  setenv("DISPLAY", server.Display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  std::string error;
  if (bGtkFirst && !sysInitGtk(&error)) Finish(false, error);
  sysWindowDesc desc;
  desc.iWidth = 64;
  desc.iHeight = 48;
  desc.bVulkan = false;
  std::unique_ptr<sysWindow> window(sysWindow::Create(desc, &error));
  if (!window) Finish(false, error);
  window->Show();
  if (!bGtkFirst && !sysInitGtk(&error)) Finish(false, error);

  server.Stop(SIGKILL);
  int quits = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto settle = std::chrono::milliseconds(200);  // long enough for a second one to show
  auto last = end;
  while (std::chrono::steady_clock::now() < std::min(end, last + settle)) {
    sysMsg msg;
    if (!PeekMessage(&msg)) continue;
    if (msg.message == WM_QUIT) {
      ++quits;
      last = std::chrono::steady_clock::now();
    }
    DispatchMessage(msg);
  }
  sysDrainGtkEvents();  // GDK finds its own connection dead as well
  const bool boxShown = ShowMessageBox(window.get(), L"after the loss", L"rock'n'error");
  window.reset();
  Finish(quits == 1 && sysDisplayLost() && !boxShown,
         "quits " + std::to_string(quits) + (boxShown ? ", a box was shown" : ""));
}

}  // namespace

class sysEndingDeathTest : public ::testing::Test {
protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(sysEndingDeathTest, ASecondCtrlCEndsAStuckStartUpButNotWhatFollowsIt) {
  EXPECT_EXIT(
      {
        sysInstallQuitSignals();
        raise(SIGINT);
        raise(SIGINT);
        Finish(true, "still running");
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_EXIT(
      {
        sysInstallQuitSignals();
        raise(SIGINT);
        sysEndStartUp();
        raise(SIGINT);
        raise(SIGTERM);
        Finish(sysQuitSignalled() && sysTakeQuitSignal(), "still running");
      },
      ::testing::ExitedWithCode(0), "still running");
}

TEST_F(sysEndingDeathTest, ALostDisplayIsOneQuitMessageAndNothingIsShownOnIt) {
  for (bool bGtkFirst : {true, false}) {
    SCOPED_TRACE(bGtkFirst ? "GTK first" : "SDL first");
    EXPECT_EXIT(LoseTheDisplay(bGtkFirst), ::testing::ExitedWithCode(0),
                "the connection to the display was lost(.|\n)*rock'n'error: after the loss");
  }
}
