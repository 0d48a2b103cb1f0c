#include "platform/sysDisplay.h"

#include <SDL.h>

#include <algorithm>

#include "platform/sysSdlVideo.h"
#include "core/sysString.h"

namespace {

// Adapter and monitor names are cut to 127 characters so the two labels stay short.
constexpr size_t kMaxNameLength = 127;

std::wstring LimitName(const std::wstring& name) { return name.substr(0, kMaxNameLength); }

}  // namespace

bool QueryPrimaryDisplay(sysDisplayInfo* pInfo, std::string* pError) {
  *pInfo = sysDisplayInfo{};
  if (!AcquireSdlVideo(pError)) return false;
  bool ok = SDL_GetNumVideoDisplays() > 0;
  if (!ok) {
    if (pError) *pError = std::string("no display: ") + SDL_GetError();
  } else {
    const char* name = SDL_GetDisplayName(0);
    pInfo->strName = sysUtf8ToWide(name ? name : "");
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) pInfo->desktop = {mode.w, mode.h, mode.refresh_rate};
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
      if (SDL_GetDisplayMode(0, i, &mode) == 0) pInfo->modes.push_back({mode.w, mode.h, mode.refresh_rate});
    }
    // On a scaled Wayland output SDL gives the desktop in points (half the pixels at
    // scale 2); the output's own mode, in pixels, is the first and largest it lists.
    if (IsWaylandVideo() && !pInfo->modes.empty()) pInfo->desktop = pInfo->modes.front();
  }
  ReleaseSdlVideo();
  return ok;
}

std::vector<sysMode> SortUniqueModes(std::vector<sysMode> modes) {
  std::sort(modes.begin(), modes.end(), [](const sysMode& a, const sysMode& b) {
    return a.uWidth != b.uWidth ? a.uWidth < b.uWidth : a.uHeight < b.uHeight;
  });
  // std::unique removes only adjacent equals, so the sort must come first: 1920x1080 listed at 60
  // and 144 Hz becomes one entry.
  modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
  return modes;
}

int32_t DefaultModeIndex(const std::vector<sysMode>& modes, sysMode desktop) {
  for (size_t i = 0; i < modes.size(); ++i) {
    if (modes[i] == desktop) return static_cast<int32_t>(i);
  }
  return static_cast<int32_t>(modes.size());
}

sysMode ModeAt(const std::vector<sysMode>& modes, int32_t index, sysMode fallback) {
  // -1 converts to 4294967295, so one comparison rejects both negative and too large indices.
  const uint32_t position = static_cast<uint32_t>(index);
  if (position < modes.size()) return modes[position];
  return fallback;
}

bool sysDisplayEnum::Enumerate(const std::wstring& strAdapter, std::string* pError) {
  sysDisplayInfo display;
  const bool ok = QueryPrimaryDisplay(&display, pError);
  // Runs after a failed query too, so results of an earlier call are cleared.
  Assign(strAdapter, display);
  return ok;
}

void sysDisplayEnum::Assign(const std::wstring& strAdapter, const sysDisplayInfo& display) {
  m_strAdapter = LimitName(strAdapter);
  m_strOutput = LimitName(display.strName);
  std::vector<sysMode> modes;
  modes.reserve(display.modes.size());
  for (const sysDisplayModeInfo& mode : display.modes) {
    // A display never reports negative sizes; skip one rather than wrap it.
    if (mode.iWidth < 0 || mode.iHeight < 0) continue;
    modes.push_back({static_cast<uint32_t>(mode.iWidth), static_cast<uint32_t>(mode.iHeight)});
  }
  m_lstModes = SortUniqueModes(std::move(modes));
  // The refresh rates of the modes differ per mode and are not offered; the line
  // names the rate the demo is made for.
  m_strRefresh = m_lstModes.empty() ? L"" : L"60";
  // Clamping before the cast keeps a negative size from wrapping to a huge unsigned one.
  m_desktop = sysMode{static_cast<uint32_t>(std::max(display.desktop.iWidth, 0)),
                      static_cast<uint32_t>(std::max(display.desktop.iHeight, 0))};
}

std::wstring sysDisplayEnum::OutputLine() const { return m_strOutput + L" @" + m_strRefresh + L"Hz"; }
