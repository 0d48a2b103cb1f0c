#pragma once
// A Wayland desktop for the end-to-end tests: sway on its headless back end with one
// output, optionally with Xwayland beside it (the mixed session most desktops run), a
// keyboard in its seat, the window tree as the compositor sees it, and a picture of the
// output.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace waylandtest {

struct SessionDesc {
  int iWidth = 1280;  // the output's mode in pixels
  int iHeight = 720;
  int iScale = 1;         // the output's scale: 2 for a HiDPI desktop
  bool bXwayland = false;  // an X server beside the compositor (DISPLAY set too)
};

// A window as the compositor holds it.
struct TreeWindow {
  std::string strName;
  bool bVisible = false;
  bool bFocused = false;
  bool bFullscreen = false;
  bool bFloating = false;
  int iX = 0, iY = 0, iWidth = 0, iHeight = 0;  // on the output, in its logical units
};

// The output's pixels as RGB rows.
struct OutputPicture {
  int iWidth = 0;
  int iHeight = 0;
  std::vector<uint8_t> rgb;
  // Mean of the colour channels in [x0, x1) x [y0, y1), 0 ... 255.
  double Brightness(int x0, int y0, int x1, int y1) const;
  double Brightness() const { return Brightness(0, 0, iWidth, iHeight); }
  // As a PPM file, for looking at.
  bool Save(const std::string& path) const;
};

class HeadlessSway {
public:
  // Starts sway (as an unprivileged user when this process is root: sway refuses to run
  // as root) and waits until it, and Xwayland where asked for, accept clients.
  explicit HeadlessSway(const SessionDesc& desc);
  // Stops the compositor if it still runs and removes its folder.
  ~HeadlessSway();
  HeadlessSway(const HeadlessSway&) = delete;
  HeadlessSway& operator=(const HeadlessSway&) = delete;

  // Empty when it runs; otherwise why it did not start.
  const std::string& Error() const { return m_strError; }

  // The variables a client of this desktop needs (DISPLAY removed without Xwayland).
  std::vector<std::pair<std::string, std::string>> ClientEnvironment() const;

  // The windows of the tree, depth first; empty when the compositor does not answer.
  std::vector<TreeWindow> Windows() const;
  // The first window of that name; false when there is none.
  bool FindWindow(const std::string& strName, TreeWindow* pWindow) const;
  // Waits up to iTimeoutMs for a window of that name that is visible.
  bool WaitForWindow(const std::string& strName, int iTimeoutMs, TreeWindow* pWindow = nullptr) const;
  // Waits up to iTimeoutMs for the window of that name to hold the keyboard focus.
  bool WaitForFocus(const std::string& strName, int iTimeoutMs) const;

  // The whole output; empty on failure.
  OutputPicture Grab() const;

  // Asks the window of that name to close, as its title bar's close button or a key of the
  // compositor's does.
  bool RequestClose(const std::string& strName) const;

  // Ends the compositor at once (SIGKILL), as a crash or a lost session does.
  void Kill();

private:
  int Run(const std::vector<std::string>& args, std::string* pOutput) const;

  std::filesystem::path m_dir;      // config, runtime folder, the started session's variables
  std::filesystem::path m_runtime;  // XDG_RUNTIME_DIR of the compositor and its clients
  std::string m_strWaylandDisplay;
  std::string m_strX11Display;
  std::string m_strSwaySocket;
  std::string m_strError;
  pid_t m_iPid = -1;
};

// A keyboard in the seat of the desktop (tests/wayland/keyboard), held for the object's
// life: clients see a seat with a keyboard from their start, as on a desktop.
class TestKeyboard {
public:
  explicit TestKeyboard(const HeadlessSway& session);
  ~TestKeyboard();
  TestKeyboard(const TestKeyboard&) = delete;
  TestKeyboard& operator=(const TestKeyboard&) = delete;

  bool Ready() const { return m_bReady; }
  // Presses and releases the key named by its keysym ("Return", "Escape") into whatever
  // window holds the focus.
  bool Press(const std::string& strKeysym);

private:
  std::string ReadLine();

  pid_t m_iPid = -1;
  int m_iIn = -1;   // its stdin
  int m_iOut = -1;  // its stdout
  bool m_bReady = false;
};

}  // namespace waylandtest
