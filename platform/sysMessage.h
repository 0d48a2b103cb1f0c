#pragma once
// The demo's message queue: one SDL event per PeekMessage, translated into the window
// messages that the main loop and the window procedure handle. Codes are the
// conventional desktop values.
#include <cstdint>

class sysWindow;

constexpr uint32_t WM_NULL = 0x0000;  // an event the demo has no message for
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;  // Alt, F10, or a key pressed with Alt
constexpr uint32_t WM_SYSKEYUP = 0x0105;

// Bits of a key message's lParam (the repeat count, 1, is in bits 0-15).
constexpr int64_t kKeyAltDown = int64_t{1} << 29;
constexpr int64_t kKeyWasDown = int64_t{1} << 30;
constexpr int64_t kKeyReleased = int64_t{1} << 31;

// One message. For key messages wParam is the virtual-key code (sysKeys.h); for WM_QUIT
// it is the exit code given to PostQuitMessage.
struct sysMsg {
  sysWindow* hwnd = nullptr;
  uint32_t message = WM_NULL;
  uint64_t wParam = 0;
  int64_t lParam = 0;
};

// Removes one message from the queue into *pMsg: a quit signal's WM_QUIT (code 0, once)
// first, then a posted quit, otherwise the next SDL event (window close or an outside quit request becomes WM_CLOSE; keys become
// key messages; anything else WM_NULL). False, with *pMsg untouched, when the queue is
// empty.
bool PeekMessage(sysMsg* pMsg);

// Hands a message to its window's procedure and returns the procedure's result; 0 for a
// message without a window (WM_QUIT).
int64_t DispatchMessage(const sysMsg& msg);

// Posts WM_QUIT with the exit code; the next PeekMessage retrieves it.
void PostQuitMessage(int iExitCode);

// Default handling: Alt+F4 closes the window (WM_CLOSE to its procedure); everything
// else is ignored and gives 0.
int64_t DefWindowProc(sysWindow* hWnd, uint32_t message, uint64_t wParam, int64_t lParam);

// Drops a posted quit message that nobody retrieved.
void DiscardQuitMessage();
