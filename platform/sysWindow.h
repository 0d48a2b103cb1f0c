#pragma once
// The demo window: one borderless SDL window with title and X11 class "vortex", windowed
// and centred on the primary display (display 0), or full screen on it in the chosen
// display mode. Its messages reach a window procedure through PeekMessage/DispatchMessage
// (sysMessage.h).
#include <cstdint>
#include <string>

struct SDL_Window;
class sysWindow;

// Window procedure: the demo's handler of the messages of sysMessage.h. Unhandled
// messages go to DefWindowProc.
using sysWndProc = int64_t (*)(sysWindow* hWnd, uint32_t message, uint64_t wParam, int64_t lParam);

// What the window is created with. Width and height below 1 give a 1 x 1 window.
struct sysWindowDesc {
  std::wstring strTitle = L"vortex";
  int iWidth = 0;
  int iHeight = 0;
  bool bFullscreen = false;
  // Make the window presentable through Vulkan (the gpu layer needs it).
  bool bVulkan = true;
  sysWndProc pfnWndProc = nullptr;
};

// A display's area on the desktop in pixels. Only the primary display is sure to start
// at (0, 0); one beside or above it starts elsewhere, possibly at negative coordinates.
struct sysDisplayBounds {
  int iX = 0;
  int iY = 0;
  int iWidth = 0;
  int iHeight = 0;
};

struct sysWindowOrigin {
  int iX = 0;
  int iY = 0;
  friend bool operator==(const sysWindowOrigin&, const sysWindowOrigin&) = default;
};

// Where a window of the given size goes on a display: full screen at the display's
// origin; windowed centred on it, bounds.x + (bounds.width - width) / 2 and the same for
// y, truncated toward zero like the C division, so a window larger than the display
// starts before the display's origin.
sysWindowOrigin WindowOrigin(const sysDisplayBounds& display, int iWidth, int iHeight, bool bFullscreen);

class sysWindow {
public:
  // Creates the window hidden on display 0 (WindowOrigin with the requested size): full
  // screen sized and switched to the display mode closest to the requested size (on
  // Wayland, which switches no modes, covering the output at its size in pixels),
  // otherwise centred. High-DPI: its drawable size is in the output's pixels. Discards a quit message still pending from an earlier window.
  // Returns null with the reason in *pError (may be null) when there is no display.
  static sysWindow* Create(const sysWindowDesc& desc, std::string* pError);

  // Destroys the window: sends WM_DESTROY to its procedure first, leaves full screen
  // (the desktop mode comes back) and ends its SDL video session.
  ~sysWindow();
  sysWindow(const sysWindow&) = delete;
  sysWindow& operator=(const sysWindow&) = delete;

  // Shows, raises and focuses the window and hides the mouse cursor.
  void Show();

  // Leaves full screen and restores the desktop display mode; nothing when windowed.
  void RestoreDisplayMode();

  // Leaves full screen and takes the window off the screen, for a box that cannot be
  // made its child and would otherwise open behind it.
  void Withdraw();

  // Calls the window procedure directly, like a sent message.
  int64_t SendMessage(uint32_t message, uint64_t wParam, int64_t lParam);

  // The SDL window, for the gpu layer's Vulkan surface. Owned by this object.
  SDL_Window* GetSdlWindow() const { return m_pWindow; }
  bool IsFullscreen() const { return m_bFullscreen; }

  // The window that SDL knows by this id; id 0 (an event without a window) gives the
  // most recently created window. Null when there is none.
  static sysWindow* FromSdlId(uint32_t id);

private:
  sysWindow() = default;

  SDL_Window* m_pWindow = nullptr;
  uint32_t m_uSdlId = 0;
  bool m_bFullscreen = false;
  sysWndProc m_pfnWndProc = nullptr;
};

// Shows or hides the mouse cursor.
void SetCursorVisible(bool bVisible);

// Process-wide values, set once by the application after its window exists and read by
// everything that sizes targets or owns a message box.
extern sysWindow* g_hWnd;
extern int g_iScreenWidth;
extern int g_iScreenHeight;
