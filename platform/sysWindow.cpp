#include "platform/sysWindow.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/sysDisplayLoss.h"
#include "platform/sysMessage.h"
#include "platform/sysSdlVideo.h"
#include "core/sysString.h"

sysWindow* g_hWnd = nullptr;
int g_iScreenWidth = 0;
int g_iScreenHeight = 0;

namespace {

// Live windows in creation order; the demo has one, tests may briefly have more.
std::vector<sysWindow*>& Windows() {
  static std::vector<sysWindow*> windows;
  return windows;
}

}  // namespace

sysWindowOrigin WindowOrigin(const sysDisplayBounds& display, int iWidth, int iHeight, bool bFullscreen) {
  if (bFullscreen) return {display.iX, display.iY};
  return {display.iX + (display.iWidth - iWidth) / 2, display.iY + (display.iHeight - iHeight) / 2};
}

sysWindow* sysWindow::Create(const sysWindowDesc& desc, std::string* pError) {
  if (!AcquireSdlVideo(pError)) return nullptr;

  int width = std::max(desc.iWidth, 1);
  int height = std::max(desc.iHeight, 1);
  SDL_DisplayMode mode{};
  bool haveMode = false;
  if (desc.bFullscreen) {
    // The display switches to the mode closest to the request; the window takes that
    // mode's size at the display's origin, so it covers the screen even where no window
    // manager resizes full-screen windows.
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    haveMode = SDL_GetClosestDisplayMode(0, &wanted, &mode) != nullptr;
    if (haveMode) {
      width = mode.w;
      height = mode.h;
    }
  }
  // Display 0 is the primary display; the others may lie anywhere around it, and SDL
  // takes full screen on whichever display holds the window's centre.
  sysWindowOrigin origin;
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(0, &bounds) == 0) {
    const sysDisplayBounds display{bounds.x, bounds.y, bounds.w, bounds.h};
    origin = WindowOrigin(display, desc.iWidth, desc.iHeight, desc.bFullscreen);
  }

  // High-DPI: on a scaled output the window's pixels are the output's, not the
  // compositor's enlargement of a smaller picture.
  Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (desc.bVulkan) flags |= SDL_WINDOW_VULKAN;
  const std::string title = sysWideToUtf8(desc.strTitle);
  SDL_Window* window = SDL_CreateWindow(title.c_str(), origin.iX, origin.iY, width, height, flags);
  if (!window && (flags & SDL_WINDOW_VULKAN)) {
    // Without a usable Vulkan driver SDL refuses a Vulkan window. A plain one still
    // opens, so the device step fails with its own report over the demo window
    // instead of the program ending with nothing on the screen.
    window = SDL_CreateWindow(title.c_str(), origin.iX, origin.iY, width, height, flags & ~SDL_WINDOW_VULKAN);
  }
  if (!window) {
    if (pError) *pError = std::string("cannot create the window: ") + SDL_GetError();
    ReleaseSdlVideo();
    return nullptr;
  }
  sysWatchSdlWindow(window);

  if (desc.bFullscreen && IsWaylandVideo()) {
    // A Wayland compositor changes no modes: the window covers the output at its own
    // size in pixels, and the picture of the chosen mode is scaled onto it.
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else if (desc.bFullscreen) {
    // The mode is switched when the window is shown; SDL switches back when full screen
    // ends or the window goes away.
    if (haveMode) SDL_SetWindowDisplayMode(window, &mode);
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
  }

  sysWindow* self = new sysWindow();
  self->m_pWindow = window;
  self->m_uSdlId = SDL_GetWindowID(window);
  self->m_bFullscreen = desc.bFullscreen;
  self->m_pfnWndProc = desc.pfnWndProc;
  Windows().push_back(self);
  DiscardQuitMessage();
  return self;
}

sysWindow::~sysWindow() {
  SendMessage(WM_DESTROY, 0, 0);
  RestoreDisplayMode();
  auto& windows = Windows();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  if (!sysDisplayLost()) {
    // Replies still unread for the window (on Wayland the activation that raising it
    // asked for) are handled while it exists: SDL acts on them when they are read, and
    // acting on a destroyed window has brought a compositor down (sway 1.7). On a lost X
    // display SDL's teardown would still send requests, which crash there.
    SDL_PumpEvents();
    SDL_DestroyWindow(m_pWindow);
  }
  m_pWindow = nullptr;
  ReleaseSdlVideo();
}

void sysWindow::Show() {
  SDL_ShowWindow(m_pWindow);
  SDL_RaiseWindow(m_pWindow);
  // Without a window manager nobody else gives the new window the keyboard.
  SDL_SetWindowInputFocus(m_pWindow);
  SetCursorVisible(false);
}

void sysWindow::RestoreDisplayMode() {
  if (!m_bFullscreen || sysDisplayLost()) return;
  // SDL learns what the window system did to the window only from events it has read:
  // with a configuration still unread (Wayland), it may take the window for windowed and
  // leave it in full screen.
  SDL_PumpEvents();
  SDL_SetWindowFullscreen(m_pWindow, 0);
  m_bFullscreen = false;
}

void sysWindow::Withdraw() {
  RestoreDisplayMode();
  SDL_HideWindow(m_pWindow);
  SDL_PumpEvents();  // sends the requests before another connection's box appears
}

int64_t sysWindow::SendMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
  if (m_pfnWndProc) return m_pfnWndProc(this, message, wParam, lParam);
  return DefWindowProc(this, message, wParam, lParam);
}

sysWindow* sysWindow::FromSdlId(uint32_t id) {
  const auto& windows = Windows();
  if (windows.empty()) return nullptr;
  if (id == 0) return windows.back();
  for (sysWindow* window : windows) {
    if (window->m_uSdlId == id) return window;
  }
  return nullptr;
}

void SetCursorVisible(bool bVisible) {
  if (!sysDisplayLost()) SDL_ShowCursor(bVisible ? SDL_ENABLE : SDL_DISABLE);
}
