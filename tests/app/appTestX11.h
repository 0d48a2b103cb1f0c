#pragma once
// X11 helpers of the application tests, kept apart from gtest (Xlib's macros clash with
// it): a private X server, window look-up by name, a picture of the screen, and the
// window manager's close request.
#include <cstdint>
#include <string>
#include <vector>

namespace apptest {

// A private Xvfb of a small screen, so the demo renders few pixels; stopped when the
// object goes. iDepth is the root window's depth (24, or 30 for 10 bits per channel).
class PrivateXServer {
public:
  PrivateXServer(int iWidth, int iHeight, int iDepth = 24);
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& Display() const { return m_strDisplay; }

private:
  int m_iPid = -1;
  std::string m_strDisplay;
};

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

// Sends the window manager's close request (WM_DELETE_WINDOW), as a title-bar close does.
bool RequestClose(const std::string& strDisplay, unsigned long window);

}  // namespace apptest
