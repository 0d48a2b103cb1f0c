#pragma once
// Helpers shared by the platform tests: skipping without an X display and running the
// X inspection tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Skips the current test when there is no X display to talk to.
#define SKIP_WITHOUT_DISPLAY()                                              \
  do {                                                                      \
    const char* display = std::getenv("DISPLAY");                           \
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY (run under xvfb-run)"; \
  } while (0)

struct SDL_Window;

// The X11 window id of an SDL window; 0 when it is not an X11 window. (Kept apart in
// platformTestX11.cpp: the X11 headers' macros break gtest.)
unsigned long XWindowOfSdl(SDL_Window* window);

typedef struct _GtkWidget GtkWidget;

// The X11 window id of a realized GTK toplevel; 0 when it is not on X11.
unsigned long XWindowOfGtk(GtkWidget* widget);

// The window that an X window is transient for (WM_TRANSIENT_FOR); 0 when none.
unsigned long XTransientFor(unsigned long window);

// Creates an X atom and keeps it alive while this object lives. SDL marks a window
// borderless through the Motif hints only when a window manager has created their atom;
// the test server has no window manager.
class XAtomKeeper {
public:
  explicit XAtomKeeper(const char* name);
  ~XAtomKeeper();
  XAtomKeeper(const XAtomKeeper&) = delete;
  XAtomKeeper& operator=(const XAtomKeeper&) = delete;

private:
  void* m_pDisplay = nullptr;
};

// Makes display 0 of the X server at strDisplay a width x height display whose top-left
// corner is (x, y) of the screen, as a primary monitor beside or below another one lies.
// The screen must be large enough to hold it. False when the server refuses.
bool PlaceDisplay0(const std::string& strDisplay, int x, int y, int width, int height);

// Runs a fixed command and returns what it printed on stdout.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}
