#pragma once
// X11 helpers of the application tests, kept apart from gtest (Xlib's macros clash with
// it): a private X server, window look-up by name, a picture of the screen, and the
// window manager's close request.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/privateXServer.h"

namespace apptest {

// A private Xvfb of a small screen, so the demo renders few pixels.
using PrivateXServer = testsupport::PrivateXServer;

// The first viewable window (depth-first below the root) whose name is exactly strName;
// 0 when there is none.
unsigned long FindWindowByName(const std::string& strDisplay, const std::string& strName);

// Waits up to iTimeoutMs for such a window.
unsigned long WaitForWindow(const std::string& strDisplay, const std::string& strName, int iTimeoutMs);

// The whole screen as RGBA rows, each channel scaled to 8 bits whatever the screen's
// depth; empty on failure.
struct ScreenPicture {
  int iWidth = 0;
  int iHeight = 0;
  std::vector<uint8_t> rgba;
  double Brightness() const;
  bool SavePng(const std::string& path) const;
};
ScreenPicture GrabScreen(const std::string& strDisplay);

// Focuses the window and presses (and releases) the key through the XTEST extension.
bool PressKey(const std::string& strDisplay, unsigned long window, const char* szKeysym);

// True when the window asks for one fixed size (equal minimum and maximum size hints), as
// SDL's windowed, non-resizable windows do; a full-screen window leaves its size open.
bool HasFixedSize(const std::string& strDisplay, unsigned long window);

// The size of the screen (the root window); 0 x 0 when the display cannot be opened.
void ScreenSize(const std::string& strDisplay, int* pWidth, int* pHeight);

// Presses (and releases) the key through the XTEST extension wherever the keyboard focus
// is, as a user at the keyboard does.
bool TypeKey(const std::string& strDisplay, const char* szKeysym);

// Puts the keyboard focus on no window, so that keys reach only a window that takes the
// focus itself (with the default focus, keys go to whatever lies under the pointer).
bool ClearFocus(const std::string& strDisplay);

// Waits up to iTimeoutMs for the keyboard focus to be on the window or inside it.
bool WaitForFocus(const std::string& strDisplay, unsigned long window, int iTimeoutMs);

// Sends the window manager's close request (WM_DELETE_WINDOW), as a title-bar close does.
bool RequestClose(const std::string& strDisplay, unsigned long window);

}  // namespace apptest
