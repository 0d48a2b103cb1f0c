// X11 helpers for the window tests. gtest comes in before Xlib, whose macros (None,
// Bool, ...) would break it.
#include "platformTestUtil.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

unsigned long XWindowOfSdl(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

XAtomKeeper::XAtomKeeper(const char* name) {
  Display* display = XOpenDisplay(nullptr);
  if (display) XInternAtom(display, name, False);
  m_pDisplay = display;
}

XAtomKeeper::~XAtomKeeper() {
  if (m_pDisplay) XCloseDisplay(static_cast<Display*>(m_pDisplay));
}
