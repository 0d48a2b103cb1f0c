/*
 * Observes and drives an X display for the application tests: it finds windows by name, sends keys
 * and close requests, sets and checks the focus, and reads the screen's pixels. Each function that
 * talks to the server opens its own connection and closes it before returning, so window ids are
 * what links one call to the next. An id of 0 means that no window was found. The Xlib error
 * handler is shared by the whole process and stays installed after the call that set it.
 */
#include "appTestX11.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <stb/stb_image_write.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace apptest {

namespace {

// Depth-first search that tests a window before its children and returns the first match. A window
// that is not viewable cannot match, but its children are still searched.
Window FindBelow(Display* display, Window window, const std::string& name) {
  XWindowAttributes attributes;
  // Only a window on the screen counts (GDK's hidden client-leader window carries the
  // program's name as well). The name is read raw: SDL writes it as UTF8_STRING, which
  // XFetchName does not return.
  const bool viewable = XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
  XTextProperty property{};
  if (viewable && XGetWMName(display, window, &property) && property.value) {
    // Compared byte for byte over nitems, so name must be in the encoding the program wrote.
    const bool match = name == std::string(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    if (match) return window;
  }
  Window root, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = FindBelow(display, children[i], name);
  if (children) XFree(children);
  return found;
}

// One channel of a pixel, scaled from its mask's width (8 or 10 bits) to 8 bits.
uint8_t Channel(unsigned long pixel, unsigned long mask) {
  // A zero mask has no set bit, and the loop below would never find one.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long max = mask >> shift;
  // Adding max / 2 rounds to nearest: 512 of 1023 gives (130560 + 511) / 1023 = 128, where plain
  // division would give 127.
  return static_cast<uint8_t>((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

// Windows can vanish while the tree is walked; such errors are not failures here.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

unsigned long FindWindowByName(const std::string& strDisplay, const std::string& strName) {
  Display* display = XOpenDisplay(strDisplay.c_str());
  if (!display) return 0;
  // Xlib's default handler ends the process on an error such as a window that has just vanished.
  XSetErrorHandler(IgnoreErrors);
  const Window found = FindBelow(display, DefaultRootWindow(display), strName);
  XCloseDisplay(display);
  return found;
}

// Searches over a new connection every 50 ms, so a display that cannot be opened yet merely counts
// as not found. A timeout of 0 returns 0 without searching.
unsigned long WaitForWindow(const std::string& strDisplay, const std::string& strName, int iTimeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (unsigned long w = FindWindowByName(strDisplay, strName)) return w;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

// Mean of red, green and blue from 0 to 255, alpha left out: one pure red and one black pixel give
// 255 / 6 = 42.5. An empty picture gives 0.
double ScreenPicture::Brightness() const {
  double sum = 0.0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
  return rgba.empty() ? 0.0 : sum / (3.0 * static_cast<double>(rgba.size() / 4));
}

bool ScreenPicture::SavePng(const std::string& path) const {
  if (rgba.empty()) return false;
  return stbi_write_png(path.c_str(), iWidth, iHeight, 4, rgba.data(), iWidth * 4) != 0;
}

// On failure rgba stays empty, which SavePng refuses and Brightness reports as 0.
ScreenPicture GrabScreen(const std::string& strDisplay) {
  ScreenPicture picture;
  Display* display = XOpenDisplay(strDisplay.c_str());
  if (!display) return picture;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  // Reading the root window also takes in the visible windows on top of it.
  XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image) {
    picture.iWidth = attributes.width;
    picture.iHeight = attributes.height;
    picture.rgba.resize(static_cast<size_t>(picture.iWidth) * static_cast<size_t>(picture.iHeight) * 4);
    for (int y = 0; y < picture.iHeight; ++y) {
      for (int x = 0; x < picture.iWidth; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * static_cast<size_t>(picture.iWidth) + static_cast<size_t>(x)) * 4];
        p[0] = Channel(pixel, image->red_mask);
        p[1] = Channel(pixel, image->green_mask);
        p[2] = Channel(pixel, image->blue_mask);
        // The masks cover colour alone, so alpha is set to opaque here.
        p[3] = 255;
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return picture;
}

namespace {

// XTest events act like real keyboard input and go to whichever window has the focus. A keysym
// that no key produces has code 0: nothing is sent and the result is false.
bool FakeKey(Display* display, const char* szKeysym) {
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(szKeysym));
  bool ok = code != 0;
  if (ok) {
    // The last argument is a delay in milliseconds; CurrentTime is 0, so neither event waits.
    ok = XTestFakeKeyEvent(display, code, True, CurrentTime) && XTestFakeKeyEvent(display, code, False, CurrentTime);
  }
  XSync(display, False);
  return ok;
}

// Whether the focus window is `window` or one of its descendants.
bool FocusIsIn(Display* display, Window window) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  const Window root = DefaultRootWindow(display);
  // Climbs from the focus window through its parents, since the focus may sit in a child. None and
  // PointerRoot are special values, not windows to query, and reaching the root means the focus is
  // elsewhere.
  while (focus != 0 && focus != PointerRoot && focus != root) {
    if (focus == window) return true;
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window that vanished during the climb counts as not focused; WaitForFocus simply tries
    // again.
    if (!XQueryTree(display, focus, &rootReturn, &parent, &children, &count)) return false;
    if (children) XFree(children);
    focus = parent;
  }
  return false;
}

}  // namespace

// True means that the key was sent, not that the window received it: a refused focus change is
// ignored.
bool PressKey(const std::string& strDisplay, unsigned long window, const char* szKeysym) {
  Display* display = XOpenDisplay(strDisplay.c_str());
  if (!display) return false;
  XSetErrorHandler(IgnoreErrors);
  // Without a window manager nobody moves the focus: put it on the window ourselves.
  XRaiseWindow(display, window);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  const bool ok = FakeKey(display, szKeysym);
  XCloseDisplay(display);
  return ok;
}

bool HasFixedSize(const std::string& strDisplay, unsigned long window) {
  Display* display = XOpenDisplay(strDisplay.c_str());
  if (!display) return false;
  XSetErrorHandler(IgnoreErrors);
  XSizeHints hints{};
  long supplied = 0;
  // Equal minimum and maximum sizes tell a window manager that the window cannot be resized. The
  // size fields count only when their flags are set.
  const bool fixed = XGetWMNormalHints(display, window, &hints, &supplied) && (hints.flags & PMinSize) &&
                     (hints.flags & PMaxSize) && hints.min_width == hints.max_width &&
                     hints.min_height == hints.max_height;
  XCloseDisplay(display);
  return fixed;
}

void ScreenSize(const std::string& strDisplay, int* pWidth, int* pHeight) {
  *pWidth = *pHeight = 0;
  Display* display = XOpenDisplay(strDisplay.c_str());
  if (!display) return;
  *pWidth = DisplayWidth(display, DefaultScreen(display));
  *pHeight = DisplayHeight(display, DefaultScreen(display));
  XCloseDisplay(display);
}

// Unlike PressKey, leaves the focus alone, so the key goes wherever the focus already is.
bool TypeKey(const std::string& strDisplay, const char* szKeysym) {
  Display* display = XOpenDisplay(strDisplay.c_str());
  if (!display) return false;
  const bool ok = FakeKey(display, szKeysym);
  XCloseDisplay(display);
  return ok;
}

bool ClearFocus(const std::string& strDisplay) {
  Display* display = XOpenDisplay(strDisplay.c_str());
  if (!display) return false;
  // With the focus at None the server discards key events until a new focus is set.
  XSetInputFocus(display, None, RevertToNone, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

bool WaitForFocus(const std::string& strDisplay, unsigned long window, int iTimeoutMs) {
  Display* display = XOpenDisplay(strDisplay.c_str());
  if (!display) return false;
  XSetErrorHandler(IgnoreErrors);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
  // Checked once before the loop, so a timeout of 0 still reports the current state.
  bool focused = FocusIsIn(display, window);
  while (!focused && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    focused = FocusIsIn(display, window);
  }
  XCloseDisplay(display);
  return focused;
}

// Asks for the close as a window manager does, which leaves the program to run its own shutdown or
// ignore it. True means that the message was sent, not that the window closed.
bool RequestClose(const std::string& strDisplay, unsigned long window) {
  Display* display = XOpenDisplay(strDisplay.c_str());
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 means that the data is read as the longs in data.l.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window, whatever events
  // it selected.
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0;
}

}  // namespace apptest
