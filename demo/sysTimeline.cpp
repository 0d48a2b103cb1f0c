/*
 * Finds the scene window for a demo time by scanning a constant table in order, and maps windows
 * to fixed report names.
 */
#include "demo/sysTimeline.h"

// Each row starts where the one before ends: a gap would yield None in mid-demo, and in an overlap
// the earlier row would win.
const sysSceneWindowRange kSceneWindows[kSceneWindowCount] = {
    {0, 12800, sysSceneWindow::Kaleidoscope},  {12800, 25600, sysSceneWindow::Sun},
    {25600, 38400, sysSceneWindow::Hypercube}, {38400, 51200, sysSceneWindow::Shroom},
    {51200, 64000, sysSceneWindow::Ufo},       {64000, 70800, sysSceneWindow::Alien},
    {70800, kDemoEndMs, sysSceneWindow::Greets},
};

// 12800 fails the first row's upper bound and matches the second, giving Sun; 86000 matches no
// row.
sysSceneWindow SceneWindowAt(int64_t llTime) {
  for (const sysSceneWindowRange& range : kSceneWindows) {
    if (llTime >= range.llStart && llTime < range.llEnd) return range.eWindow;
  }
  return sysSceneWindow::None;
}

const char* SceneWindowName(sysSceneWindow eWindow) {
  switch (eWindow) {
    case sysSceneWindow::Kaleidoscope: return "kaleidoscope";
    case sysSceneWindow::Sun: return "sun";
    case sysSceneWindow::Hypercube: return "hypercube";
    case sysSceneWindow::Shroom: return "shroom";
    case sysSceneWindow::Ufo: return "ufo";
    case sysSceneWindow::Alien: return "alien";
    case sysSceneWindow::Greets: return "greets";
    case sysSceneWindow::None: break;
  }
  return "none";
}
