#include "platform/sysSdlVideo.h"

#include <SDL.h>

namespace {

// The class name that window managers and tools see (WM_CLASS, both halves).
constexpr const char* kX11WindowClass = "vortex";

void SetHints() {
  // Without this SDL turns SIGINT/SIGTERM into a quit event, so a terminated demo
  // would keep running until it polled; the default action ends it.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint("SDL_VIDEO_X11_WMCLASS", kX11WindowClass);
  // A full-screen demo window stays up when focus moves elsewhere.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Closing the window is reported once, as a window event, not again as SDL_QUIT.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
}

}  // namespace

bool AcquireSdlVideo(std::string* pError) {
  SetHints();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (pError) *pError = std::string("no display: ") + SDL_GetError();
    return false;
  }
  return true;
}

void ReleaseSdlVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
