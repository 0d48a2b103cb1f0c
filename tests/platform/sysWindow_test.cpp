/*
 * Checks windows and their messages against SDL and the X server. Events pushed into SDL or sent
 * by xdotool come out of PeekMessage, and DispatchMessage hands them to RecordingWndProc, which
 * logs them in g_received and posts the quit. Appearance and position are read back with xprop and
 * xwininfo, so they show what the server has and not only what SDL believes. Placement is tested
 * first as plain arithmetic through WindowOrigin, then with real windows on a private server.
 */
#include "platform/sysWindow.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/sysKeys.h"
#include "platform/sysMessage.h"
#include "platformTestUtil.h"
#include "tests/support/privateXServer.h"

namespace {

// What the window procedure saw, in order.
std::vector<sysMsg> g_received;

// Ends plain key messages here but passes system keys on to DefWindowProc, which the Alt+F4 test
// needs. WM_CLOSE only posts the quit and does not destroy the window, so its unique_ptr still
// owns it.
int64_t RecordingWndProc(sysWindow* hWnd, uint32_t message, uint64_t wParam, int64_t lParam) {
  g_received.push_back({hWnd, message, wParam, lParam});
  switch (message) {
    case WM_CLOSE:
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: return 0;
    default: return DefWindowProc(hWnd, message, wParam, lParam);
  }
}

unsigned long XWindowOf(sysWindow* window) { return XWindowOfSdl(window->GetSdlWindow()); }

// "x,y" of a window's top-left corner on the screen, as xwininfo reports it.
std::string ScreenPosition(sysWindow* window) {
  const std::string info = RunCommand("xwininfo -id " + std::to_string(XWindowOf(window)));
  // Returns the number after a label. atoi skips the blanks after the colon and stops at the line
  // end, so "X:  160" gives "160"; a missing label gives "?", which matches no expected position.
  const auto Field = [&info](const std::string& name) {
    const size_t at = info.find(name);
    return at == std::string::npos ? std::string("?") : std::to_string(std::atoi(info.c_str() + at + name.size()));
  };
  return Field("Absolute upper-left X:") + "," + Field("Absolute upper-left Y:");
}

// Takes messages until one other than WM_NULL arrives or the time is up.
bool NextMessage(sysMsg* msg, uint32_t timeoutMs = 3000) {
  const uint64_t end = SDL_GetTicks64() + timeoutMs;
  while (SDL_GetTicks64() < end) {
    if (PeekMessage(msg)) {
      // A WM_NULL is dropped and the next poll follows at once; only an empty queue costs the 2 ms
      // sleep.
      if (msg->message != WM_NULL) return true;
    } else {
      SDL_Delay(2);
    }
  }
  return false;
}

// Takes messages without dispatching them, so they never reach g_received. This also removes a
// quit left behind by the WM_DESTROY of an earlier window.
void Drain() {
  sysMsg msg;
  while (PeekMessage(&msg)) {
  }
}

class sysWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
    // The log is global, and the window of the previous test has added its WM_DESTROY to it.
    g_received.clear();
  }

  // Returns a shown window with an emptied queue, so the next messages a test reads come from its
  // own input. On failure it returns null after recording the error, which is why callers assert
  // on the result.
  std::unique_ptr<sysWindow> Open(int width, int height, bool fullscreen) {
    sysWindowDesc desc;
    desc.iWidth = width;
    desc.iHeight = height;
    desc.bFullscreen = fullscreen;
    desc.bVulkan = false;
    desc.pfnWndProc = RecordingWndProc;
    std::string error;
    std::unique_ptr<sysWindow> window(sysWindow::Create(desc, &error));
    EXPECT_TRUE(window) << error;
    if (window) {
      window->Show();
      SDL_PumpEvents();
      Drain();
    }
    return window;
  }
};

}  // namespace

TEST_F(sysWindowTest, BorderlessCentredWindowNamedVortexHidesTheCursor) {
  SDL_DisplayMode desktop{};
  XAtomKeeper motifHints("_MOTIF_WM_HINTS");
  auto window = Open(320, 200, false);
  ASSERT_TRUE(window);
  // Asked after Open, because SDL can answer only once its video part is running.
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  const unsigned long xid = XWindowOf(window.get());
  ASSERT_NE(xid, 0u);

  const std::string id = std::to_string(xid);
  const std::string props = RunCommand("xprop -id " + id + " WM_CLASS WM_NAME _MOTIF_WM_HINTS");
  EXPECT_NE(props.find("WM_CLASS(STRING) = \"vortex\", \"vortex\""), std::string::npos) << props;
  EXPECT_THAT(props, ::testing::ContainsRegex("WM_NAME\\([^)]*\\) = \"vortex\""));
  // Motif hints: flags 2 (decorations given), decorations 0 (none).
  EXPECT_NE(props.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0"), std::string::npos) << props;

  const std::string geometry = RunCommand("xwininfo -id " + id);
  // The line end belongs to the search text, as 320 would otherwise also match 3200.
  EXPECT_NE(geometry.find("Width: 320\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Height: 200\n"), std::string::npos) << geometry;
  // Half of the free space lies on each side: on a 1280 x 1024 desktop X is (1280 - 320) / 2 = 480
  // and Y is (1024 - 200) / 2 = 412.
  EXPECT_NE(geometry.find("Absolute upper-left X:  " + std::to_string((desktop.w - 320) / 2) + "\n"),
            std::string::npos)
      << geometry;
  EXPECT_NE(geometry.find("Absolute upper-left Y:  " + std::to_string((desktop.h - 200) / 2) + "\n"),
            std::string::npos)
      << geometry;
  EXPECT_NE(geometry.find("Map State: IsViewable"), std::string::npos) << geometry;

  SetCursorVisible(true);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(sysWindowTest, CloseBecomesQuitAndEachPollTakesOneEvent) {
  auto window = Open(64, 48, false);
  ASSERT_TRUE(window);
  const Uint32 sdlId = SDL_GetWindowID(window->GetSdlWindow());

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = sdlId;
  key.key.state = SDL_PRESSED;
  key.key.keysym.sym = SDLK_a;
  // SDL copies the event into its queue, so the same struct can be changed and pushed again.
  SDL_PushEvent(&key);
  key.key.keysym.sym = SDLK_SPACE;
  key.key.repeat = 1;
  SDL_PushEvent(&key);
  key.type = SDL_KEYUP;
  key.key.state = SDL_RELEASED;
  key.key.repeat = 0;
  SDL_PushEvent(&key);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = sdlId;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&close);

  struct Expected {
    uint32_t message;
    uint64_t vk;
    int64_t lParam;
  };
  // The low part of lParam is a repeat count of 1. A repeated press adds kKeyWasDown, and a
  // release adds kKeyReleased as well. WM_CLOSE stands last because dispatching it posts the quit.
  const Expected expected[] = {{WM_KEYDOWN, 'A', 1},
                               {WM_KEYDOWN, VK_SPACE, 1 | kKeyWasDown},
                               {WM_KEYUP, VK_SPACE, 1 | kKeyWasDown | kKeyReleased},
                               {WM_CLOSE, 0, 0}};
  for (const Expected& e : expected) {
    sysMsg msg;
    ASSERT_TRUE(NextMessage(&msg));
    EXPECT_EQ(msg.message, e.message);
    EXPECT_EQ(msg.hwnd, window.get());
    EXPECT_EQ(msg.wParam, e.vk);
    EXPECT_EQ(msg.lParam, e.lParam);
    DispatchMessage(msg);
  }
  // The close handler posted the quit; it comes next, without a window.
  sysMsg msg;
  ASSERT_TRUE(PeekMessage(&msg));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(DispatchMessage(msg), 0);
  // Still four: the quit dispatched above has no window and did not reach the procedure.
  ASSERT_EQ(g_received.size(), 4u);
  EXPECT_EQ(g_received.back().message, WM_CLOSE);

  // Destroying tells the procedure first.
  window.reset();
  ASSERT_EQ(g_received.size(), 5u);
  EXPECT_EQ(g_received.back().message, WM_DESTROY);
}

TEST_F(sysWindowTest, AltF4IsASystemKeyThatClosesTheWindow) {
  auto window = Open(64, 48, false);
  ASSERT_TRUE(window);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = SDL_GetWindowID(window->GetSdlWindow());
  key.key.state = SDL_PRESSED;
  key.key.keysym.sym = SDLK_F4;
  key.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&key);

  sysMsg msg;
  ASSERT_TRUE(NextMessage(&msg));
  EXPECT_EQ(msg.message, WM_SYSKEYDOWN);
  EXPECT_EQ(msg.wParam, VK_F4);
  DispatchMessage(msg);
  // Both entries come from the one dispatch: the system key is logged first, then DefWindowProc
  // answers it with a WM_CLOSE to the same procedure, which posts the quit read below.
  ASSERT_EQ(g_received.size(), 2u);
  EXPECT_EQ(g_received[1].message, WM_CLOSE);
  ASSERT_TRUE(PeekMessage(&msg));
  EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(sysWindowTest, EscapeFromTheXServerArrivesAsVirtualKey27) {
  auto window = Open(64, 48, false);
  ASSERT_TRUE(window);
  // Sent to this window directly, so tests running beside it on the same server cannot
  // take the key away by holding the focus.
  RunCommand("xdotool key --window " + std::to_string(XWindowOf(window.get())) + " Escape");

  sysMsg msg;
  ASSERT_TRUE(NextMessage(&msg));
  EXPECT_EQ(msg.message, WM_KEYDOWN);
  EXPECT_EQ(msg.wParam, VK_ESCAPE);
  // xdotool's key command sends a press and a release, so a second message must follow.
  ASSERT_TRUE(NextMessage(&msg));
  EXPECT_EQ(msg.message, WM_KEYUP);
  EXPECT_EQ(msg.wParam, VK_ESCAPE);
}

TEST_F(sysWindowTest, FullScreenCoversTheDisplayUntilRestored) {
  SDL_DisplayMode desktop{};
  auto window = Open(1, 1, true);  // the closest mode of a tiny request still fills the screen
  ASSERT_TRUE(window);
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window->GetSdlWindow(), &width, &height);
  EXPECT_EQ(width, desktop.w);
  EXPECT_EQ(height, desktop.h);
  EXPECT_TRUE(SDL_GetWindowFlags(window->GetSdlWindow()) & SDL_WINDOW_FULLSCREEN);
  // SDL's size and flag are its own view; this asks the X server whether the window really lies at
  // the left edge and spans the width.
  const std::string geometry = RunCommand("xwininfo -id " + std::to_string(XWindowOf(window.get())));
  EXPECT_NE(geometry.find("Absolute upper-left X:  0\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Width: " + std::to_string(desktop.w) + "\n"), std::string::npos) << geometry;

  window->RestoreDisplayMode();
  EXPECT_FALSE(window->IsFullscreen());
  EXPECT_FALSE(SDL_GetWindowFlags(window->GetSdlWindow()) & SDL_WINDOW_FULLSCREEN);
}

TEST(sysWindowPlacement, CentredOnTheDisplayOrAtItsOriginInFullScreen) {
  struct Case {
    const char* name;
    sysDisplayBounds display;
    int width;
    int height;
    bool fullscreen;
    sysWindowOrigin origin;
  };
  // Windowed, the origin is the display's corner plus half the difference in size: for the second
  // monitor 1920 + (1280 - 800) / 2 = 2160 and (1024 - 600) / 2 = 212. A larger window gets a
  // negative half and sticks out evenly: 1920 + (1280 - 1920) / 2 = 1600. In full screen the size
  // plays no part.
  const Case cases[] = {
      {"primary at the origin", {0, 0, 1920, 1080}, 1280, 720, false, {320, 180}},
      {"second monitor to the right", {1920, 0, 1280, 1024}, 800, 600, false, {2160, 212}},
      {"monitor above", {0, -1080, 1920, 1080}, 1280, 720, false, {320, -900}},
      {"monitor left and above", {-1280, -1024, 1280, 1024}, 640, 480, false, {-960, -752}},
      {"larger than its display", {1920, 0, 1280, 720}, 1920, 1080, false, {1600, -180}},
      // An odd negative difference truncates toward zero: -1 / 2 is 0 and -3 / 2 is -1,
      // where flooring would give -1 and -2.
      {"one pixel wider, three taller", {-100, -50, 1000, 700}, 1001, 703, false, {-100, -51}},
      {"zero size", {1920, 0, 1280, 1024}, 0, 0, false, {2560, 512}},
      {"full screen on a second monitor", {1920, 0, 1280, 1024}, 1280, 1024, true, {1920, 0}},
      {"full screen above, any size", {0, -1080, 1920, 1080}, 640, 480, true, {0, -1080}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowOrigin(c.display, c.width, c.height, c.fullscreen), c.origin) << c.name;
  }
}

TEST(sysWindowPlacement, WindowsGoToDisplay0WhereverItLies) {
  // A private server whose display 0 is 320 x 240 at (100, 50) of a 420 x 290 screen: a
  // window placed by the screen's size or at the screen's origin misses it.
  testsupport::PrivateXServer server(420, 290);
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  ASSERT_TRUE(PlaceDisplay0(server.Display(), 100, 50, 320, 240));
  // Must come before the window is created, since SDL looks up DISPLAY when it connects.
  setenv("DISPLAY", server.Display().c_str(), 1);

  struct Case {
    int width;
    int height;
    bool fullscreen;
    const char* position;
  };
  // From display 0 at (100, 50): 100 + (320 - 200) / 2 = 160 and 50 + (240 - 100) / 2 = 120. The
  // second window is larger than the display, so it starts before its corner, at 100 - 40 = 60 and
  // 50 - 10 = 40.
  const Case cases[] = {{200, 100, false, "160,120"}, {400, 260, false, "60,40"}, {320, 240, true, "100,50"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.fullscreen ? " full screen" : ""));
    sysWindowDesc desc;
    desc.iWidth = c.width;
    desc.iHeight = c.height;
    desc.bFullscreen = c.fullscreen;
    desc.bVulkan = false;
    std::string error;
    std::unique_ptr<sysWindow> window(sysWindow::Create(desc, &error));
    ASSERT_TRUE(window) << error;
    SDL_Rect bounds{};
    // Confirms that SDL sees the prepared layout, so a wrong position further down points to the
    // placement and not to the server's setup.
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    ASSERT_EQ(bounds.x, 100);
    ASSERT_EQ(bounds.y, 50);
    window->Show();
    SDL_PumpEvents();
    Drain();
    EXPECT_EQ(ScreenPosition(window.get()), c.position);
    // The corner alone does not say which display SDL assigns the window to, so that is asked too.
    if (c.fullscreen) {
      EXPECT_EQ(SDL_GetWindowDisplayIndex(window->GetSdlWindow()), 0);
    }
  }
}
