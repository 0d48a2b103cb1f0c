#include "platform/sysDisplayLoss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>
#endif

#include <atomic>
#include <cstdio>

#include "platform/sysSignals.h"

namespace {

std::atomic<bool> g_bLost{false};

// Xlib calls it for every failing call on a dead connection, from the thread that made
// the call; the quit request and the report happen once.
int OnConnectionLost(Display*) {
  if (!g_bLost.exchange(true)) {
    std::fputs("vortex: the connection to the display was lost\n", stderr);
    std::fflush(stderr);
    sysRequestQuit();
  }
  return 0;
}

// Returning instead of exiting marks the connection dead: Xlib's later calls on it return
// at once, so SDL's and the window's teardown pass without the server.
void KeepRunning(Display*, void*) {}

void Watch(Display* display) {
  // The handler is process-wide and the last toolkit to open a display replaces it: set
  // again after each.
  XSetIOErrorHandler(OnConnectionLost);
  if (display) XSetIOErrorExitHandler(display, KeepRunning, nullptr);
}

}  // namespace

void sysWatchGtkDisplay() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (display && GDK_IS_X11_DISPLAY(display)) Watch(gdk_x11_display_get_xdisplay(display));
#endif
}

void sysWatchSdlWindow(SDL_Window* pWindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!pWindow || !SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Watch(info.info.x11.display);
}

bool sysDisplayLost(SDL_Window* pWindow) {
  if (g_bLost) return true;
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (pWindow && SDL_GetWindowWMInfo(pWindow, &info) && info.subsystem == SDL_SYSWM_WAYLAND) {
    return wl_display_get_error(info.info.wl.display) != 0;
  }
#else
  (void)pWindow;
#endif
  return false;
}
