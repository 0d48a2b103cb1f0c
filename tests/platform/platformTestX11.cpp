// X11 helpers for the window tests. gtest comes in before Xlib, whose macros (None,
// Bool, ...) would break it.
#include "platformTestUtil.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

unsigned long XWindowOfSdl(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

unsigned long XWindowOfGtk(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window || !GDK_IS_X11_WINDOW(window)) return 0;
  return gdk_x11_window_get_xid(window);
}

unsigned long XTransientFor(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  Window owner = 0;
  if (!XGetTransientForHint(display, window, &owner)) owner = 0;
  XCloseDisplay(display);
  return owner;
}

XAtomKeeper::XAtomKeeper(const char* name) {
  Display* display = XOpenDisplay(nullptr);
  if (display) XInternAtom(display, name, False);
  m_pDisplay = display;
}

XAtomKeeper::~XAtomKeeper() {
  if (m_pDisplay) XCloseDisplay(static_cast<Display*>(m_pDisplay));
}
