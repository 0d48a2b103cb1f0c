// X11 helpers for the window tests. gtest comes in before Xlib, whose macros (None,
// Bool, ...) would break it.
#include "platformTestUtil.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstring>

unsigned long XWindowOfSdl(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads the version from the struct to learn which layout the caller was built with, so it
  // has to be filled in before the query; without it the call fails and the function returns 0.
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
  // A window with no hint makes the call fail, and that becomes 0, the same answer as for a
  // display that can't be opened.
  if (!XGetTransientForHint(display, window, &owner)) owner = 0;
  XCloseDisplay(display);
  return owner;
}

// Passing False makes the server create the atom if it does not exist yet. The connection then
// stays open because an X server may reset when its last client leaves, and a reset forgets such
// atoms. Without a display the pointer stays null and the destructor has nothing to close.
XAtomKeeper::XAtomKeeper(const char* name) {
  Display* display = XOpenDisplay(nullptr);
  if (display) XInternAtom(display, name, False);
  m_pDisplay = display;
}

XAtomKeeper::~XAtomKeeper() {
  if (m_pDisplay) XCloseDisplay(static_cast<Display*>(m_pDisplay));
}

namespace {

bool g_bXError = false;

// Xlib's default handler ends the process on a protocol error; this one only records it, so a
// refusal can become a false result.
int NoteXError(Display*, XErrorEvent*) {
  g_bXError = true;
  return 0;
}

}  // namespace

bool PlaceDisplay0(const std::string& strDisplay, int x, int y, int width, int height) {
  Display* display = XOpenDisplay(strDisplay.c_str());
  if (!display) return false;
  g_bXError = false;
  XErrorHandler previous = XSetErrorHandler(NoteXError);
  const Window root = DefaultRootWindow(display);
  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  bool ok = resources && resources->ncrtc > 0 && resources->noutput > 0;
  if (ok) {
    // A mode of the new size for the server's one output, shown by its one CRTC at the
    // new place. The server keeps the mode while the CRTC shows it, after this
    // connection has gone.
    std::string name = std::to_string(width) + "x" + std::to_string(height);
    XRRModeInfo info;
    std::memset(&info, 0, sizeof info);
    info.width = static_cast<unsigned>(width);
    info.height = static_cast<unsigned>(height);
    info.hTotal = info.width;
    info.vTotal = info.height;
    // Refresh is the dot clock divided by hTotal * vTotal. The totals equal the visible size, with
    // no blanking, so the factor 60 gives 60 Hz: 1920 x 1080 needs 124416000.
    info.dotClock = static_cast<unsigned long>(width) * static_cast<unsigned long>(height) * 60;
    info.name = name.data();
    info.nameLength = static_cast<unsigned>(name.size());
    const RRMode mode = XRRCreateMode(display, root, &info);
    RROutput output = resources->outputs[0];
    XRRAddOutputMode(display, output, mode);
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0]);
    ok = crtc && XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, x, y, mode, RR_Rotate_0,
                                  &output, 1) == RRSetConfigSuccess;
    if (crtc) XRRFreeCrtcInfo(crtc);
  }
  if (resources) XRRFreeScreenResources(resources);
  // Requests are buffered and their errors arrive later. The sync brings them in while NoteXError
  // is still installed, so the flag must be read after it and the previous handler restored last.
  XSync(display, False);
  ok = ok && !g_bXError;
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return ok;
}
