#pragma once
// The size the live demo renders its picture at. The window, the back buffer's window image
// and the display mode are always the chosen mode; on the CPU device the picture is drawn
// smaller and the present scales it onto the window, since every pass there costs in
// proportion to its pixels and a desktop-sized picture cannot keep pace.
#include <cstdint>
#include <vector>

struct sysRenderSize {
  int32_t iWidth = 0;
  int32_t iHeight = 0;
};

// The CPU device's pixel budget when the start-up measurement cannot be made.
inline constexpr int64_t kCpuRenderPixels = 384 * 216;
// The two sizes the measurement draws every window at: the costs of a frame on the CPU
// device are a fixed part (the particles, the passes' set-up) and a part that follows the
// pixels, and two sizes tell them apart. Small enough to take about a second together.
inline constexpr int64_t kCpuSmallProbePixels = 320 * 180;
inline constexpr int64_t kCpuProbePixels = 640 * 360;
// Frame time the slowest window is given on the CPU device: 30 frames a second with a
// fifth to spare for the machine's other work and the measurement's noise.
inline constexpr double kCpuFrameBudgetMs = 1000.0 / 30.0 * 0.8;
// A window whose fixed part (what it costs at any size) nearly fills the budget or is over
// it may take this much longer than that part, where that is more than the budget: the
// picture does not shrink to nothing for it, nor grow at its expense.
inline constexpr double kCpuFixedGrowth = 1.2;
// Never smaller than this, however slow the machine: below it the picture is mush.
inline constexpr int64_t kCpuFewestPixels = 160 * 90;

// The mode itself on a hardware device or when it is no larger than the budget; otherwise
// the largest size within the budget with the mode's aspect (to the nearest pixel).
sysRenderSize ChooseRenderSize(int32_t iModeWidth, int32_t iModeHeight, bool bSoftware,
                               int64_t llBudget = kCpuRenderPixels);

// What the warm-up frames (one per window) took at a picture of llPixels.
struct sysFrameCosts {
  int64_t llPixels = 0;
  std::vector<double> frameMs;
  sysRenderSize size;    // the picture measured and
  double dSeconds = 0.0;  // how long it took, start-up included (for reports)
};

// The pixel budget at which every frame takes at most dBudgetMs, each frame's cost fitted
// as a fixed part plus a part in proportion to the pixels through the two measurements (or
// at most kCpuFixedGrowth times its fixed part, where that is more). At least kCpuFewestPixels; 0 when the two do not make a measurement (sizes equal,
// frames missing or of different counts, times not positive).
int64_t FitRenderPixels(const sysFrameCosts& small, const sysFrameCosts& large, double dBudgetMs = kCpuFrameBudgetMs);

// The live picture size on the CPU device for this machine: every window drawn off screen
// at the small probe size and then the large one (within the mode), or the floor's size
// on a machine already over the budget at the small one, and the budget fitted to the
// two. Hardware devices get the
// mode. Needs the content folder; falls back to the fixed budget when the measurement
// cannot start. With pProbes, each measurement made is appended to it.
sysRenderSize MeasureRenderSize(int32_t iModeWidth, int32_t iModeHeight, bool bSoftware,
                                std::vector<sysFrameCosts>* pProbes = nullptr);
