#include "platform/sysMessage.h"

#include <SDL.h>

#include "platform/sysKeys.h"
#include "platform/sysSignals.h"
#include "platform/sysWindow.h"

namespace {

bool g_bQuitPosted = false;
int g_iQuitCode = 0;

bool IsSystemKey(SDL_Keycode key, Uint16 mod) {
  if (key == SDLK_LALT || key == SDLK_RALT || key == SDLK_F10) return true;
  // Alt with Ctrl is AltGr on many layouts: an ordinary key.
  return (mod & KMOD_ALT) != 0 && (mod & KMOD_CTRL) == 0;
}

void TranslateKey(const SDL_KeyboardEvent& key, sysMsg* pMsg) {
  const uint8_t vk = VirtualKeyFromSdlKey(key.keysym.sym);
  if (vk == 0) return;  // stays WM_NULL: no entry of the key array belongs to it
  const bool released = key.type == SDL_KEYUP;
  const bool system = IsSystemKey(key.keysym.sym, key.keysym.mod);
  if (released) {
    pMsg->message = system ? WM_SYSKEYUP : WM_KEYUP;
  } else {
    pMsg->message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
  }
  pMsg->wParam = vk;
  int64_t lParam = 1;
  if (key.keysym.mod & KMOD_ALT) lParam |= kKeyAltDown;
  if (released || key.repeat) lParam |= kKeyWasDown;
  if (released) lParam |= kKeyReleased;
  pMsg->lParam = lParam;
}

sysMsg Translate(const SDL_Event& event) {
  sysMsg msg;
  switch (event.type) {
    case SDL_QUIT:
      // An outside request to end (session end, a pushed quit): closing the window.
      msg.hwnd = sysWindow::FromSdlId(0);
      if (msg.hwnd) {
        msg.message = WM_CLOSE;
      } else {
        msg.message = WM_QUIT;
      }
      break;
    case SDL_WINDOWEVENT:
      msg.hwnd = sysWindow::FromSdlId(event.window.windowID);
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) msg.message = WM_CLOSE;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      msg.hwnd = sysWindow::FromSdlId(event.key.windowID);
      TranslateKey(event.key, &msg);
      break;
    default:
      msg.hwnd = sysWindow::FromSdlId(0);
      break;
  }
  return msg;
}

}  // namespace

bool PeekMessage(sysMsg* pMsg) {
  if (sysTakeQuitSignal()) {
    // A termination signal ends the demo like a posted quit with exit code 0.
    *pMsg = sysMsg{};
    pMsg->message = WM_QUIT;
    return true;
  }
  if (g_bQuitPosted) {
    g_bQuitPosted = false;
    *pMsg = sysMsg{};
    pMsg->message = WM_QUIT;
    pMsg->wParam = static_cast<uint64_t>(static_cast<int64_t>(g_iQuitCode));
    return true;
  }
  // Without a video session there is no event queue to read.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  SDL_Event event;
  if (SDL_PollEvent(&event) == 0) return false;
  *pMsg = Translate(event);
  return true;
}

int64_t DispatchMessage(const sysMsg& msg) {
  if (!msg.hwnd) return 0;
  return msg.hwnd->SendMessage(msg.message, msg.wParam, msg.lParam);
}

void PostQuitMessage(int iExitCode) {
  g_bQuitPosted = true;
  g_iQuitCode = iExitCode;
}

int64_t DefWindowProc(sysWindow* hWnd, uint32_t message, uint64_t wParam, int64_t lParam) {
  if (hWnd && message == WM_SYSKEYDOWN && wParam == VK_F4 && (lParam & kKeyAltDown)) {
    return hWnd->SendMessage(WM_CLOSE, 0, 0);
  }
  return 0;
}

void DiscardQuitMessage() {
  g_bQuitPosted = false;
  g_iQuitCode = 0;
}
