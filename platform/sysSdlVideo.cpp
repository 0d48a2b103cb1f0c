#include "platform/sysSdlVideo.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/sysDisplayLoss.h"

namespace {

// The class name that window managers and tools see (WM_CLASS, both halves).
constexpr const char* kX11WindowClass = "vortex";

constexpr int kResetRetries = 5;
constexpr Uint32 kResetRetryDelayMs = 20;

void SetHints() {
  // The program handles SIGINT/SIGTERM/SIGHUP itself (sysSignals.h); SDL's handlers
  // would replace those while video is up and drop them again when it goes down.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL reads the X11 class from the environment, not from its hint table. Written
  // only when it differs: toolkit threads may be reading the environment later on.
  const char* wmClass = std::getenv("SDL_VIDEO_X11_WMCLASS");
  if (!wmClass || std::strcmp(wmClass, kX11WindowClass) != 0) setenv("SDL_VIDEO_X11_WMCLASS", kX11WindowClass, 1);
  // A full-screen demo window stays up when focus moves elsewhere.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Closing the window is reported once, as a window event, not again as SDL_QUIT.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
}

bool TryInitVideo(std::string* pError) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (pError) *pError = std::string("no display: ") + SDL_GetError();
    return false;
  }
  // When no real display answers, SDL settles for a driver that shows nothing; the demo
  // would then run unseen. Such a driver counts only when it was asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (invisible && !(requested && SDL_strcasecmp(requested, driver) == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (pError) *pError = std::string("no display: only the ") + driver + " video driver is available";
    return false;
  }
  return true;
}

}  // namespace

bool AcquireSdlVideo(std::string* pError) {
  SetHints();
  if (TryInitVideo(pError)) return true;
  // An X server without other clients resets when the last one disconnects, and
  // refuses connections for a moment while it does (measured on Xvfb: about 1 in 300
  // immediate reconnects). With a display named, wait that moment out.
  const char* display = SDL_getenv("DISPLAY");
  if (!display || !*display) return false;
  for (int attempt = 0; attempt < kResetRetries; ++attempt) {
    SDL_Delay(kResetRetryDelayMs);
    if (TryInitVideo(pError)) return true;
  }
  return false;
}

void ReleaseSdlVideo() {
  // After a lost X display the process is ending: SDL's teardown would send requests on
  // the dead connection (which crash there) and sync its second one (which ends the
  // process).
  if (!sysDisplayLost()) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool IsWaylandVideo() {
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  return driver && SDL_strcmp(driver, "wayland") == 0;
}
