#pragma once
// The size the live demo renders its picture at. The window, the back buffer's window image
// and the display mode are always the chosen mode; on the CPU device the picture is drawn
// smaller and the present scales it onto the window, since every pass there costs in
// proportion to its pixels and a desktop-sized picture cannot keep pace.
#include <cstdint>

struct sysRenderSize {
  int32_t iWidth = 0;
  int32_t iHeight = 0;
};

// The CPU device's pixel budget when the start-up measurement cannot be made.
inline constexpr int64_t kCpuRenderPixels = 384 * 216;
// The size the measurement draws every window at: large enough that the passes' fixed
// costs do not dominate, small enough to take well under a second.
inline constexpr int64_t kCpuProbePixels = 640 * 360;
// Frame time the slowest window is given on the CPU device: 30 frames a second with a
// quarter to spare for the machine's other work and the measurement's noise.
inline constexpr double kCpuFrameBudgetMs = 1000.0 / 30.0 * 0.75;
// Never smaller than this, however slow the machine: below it the picture is mush.
inline constexpr int64_t kCpuFewestPixels = 160 * 90;

// The mode itself on a hardware device or when it is no larger than the budget; otherwise
// the largest size within the budget with the mode's aspect (to the nearest pixel).
sysRenderSize ChooseRenderSize(int32_t iModeWidth, int32_t iModeHeight, bool bSoftware,
                               int64_t llBudget = kCpuRenderPixels);

// The pixel budget at which the slowest window, measured at dSlowestMs with a picture of
// llProbePixels, takes dBudgetMs. Costs on the CPU device grow a little slower than the
// pixels (every pass has a fixed part), so scaling in proportion errs towards a smaller
// picture when the budget grows and is corrected by the next start when it shrinks.
// At least kCpuFewestPixels; a measurement of nothing (0 ms or less) gives llProbePixels.
int64_t FitRenderPixels(int64_t llProbePixels, double dSlowestMs, double dBudgetMs = kCpuFrameBudgetMs);

// The live picture size on the CPU device for this machine: every window drawn once, off
// screen, at the probe size within the mode, and the budget fitted to the slowest of them.
// Hardware devices get the mode. Needs the content folder; falls back to the fixed budget
// when the measurement cannot start.
sysRenderSize MeasureRenderSize(int32_t iModeWidth, int32_t iModeHeight, bool bSoftware);
