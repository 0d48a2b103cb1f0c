#pragma once
// The demo's timeline: seven consecutive scene windows from 0 to 86000 ms of demo time,
// each half-open [start, end), and after the last one no scene programme at all.
#include <cstdint>

// The scene programmes, in timeline order.
enum class sysSceneWindow : int {
  Kaleidoscope = 0,
  Sun = 1,
  Hypercube = 2,
  Shroom = 3,
  Ufo = 4,
  Alien = 5,
  Greets = 6,
  None = 7,  // at or after the end of the demo (and before 0, which never happens)
};

// One window of the timeline.
struct sysSceneWindowRange {
  int64_t llStart;  // inclusive
  int64_t llEnd;    // exclusive
  sysSceneWindow eWindow;
};

inline constexpr int kSceneWindowCount = 7;
// Demo time at which the sequence is over and the application ends its loop.
inline constexpr int64_t kDemoEndMs = 86000;

// The seven windows in order.
extern const sysSceneWindowRange kSceneWindows[kSceneWindowCount];

// The window whose range contains llTime; None outside every window.
sysSceneWindow SceneWindowAt(int64_t llTime);

// The programme's name for reports: "kaleidoscope" … "greets", or "none".
const char* SceneWindowName(sysSceneWindow eWindow);
