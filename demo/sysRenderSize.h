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

// The largest picture the CPU device draws live. Its cost per pass is mostly fixed below
// this size (waking and joining the rasterizer threads), so a smaller picture gains little
// speed for much detail: with a quarter of the pixels the slowest windows (the bokeh ones)
// measured only 20–40% faster.
inline constexpr int64_t kCpuRenderPixels = 640 * 360;

// The mode itself on a hardware device or when it is no larger than the budget; otherwise
// the largest size within the budget with the mode's aspect (to the nearest pixel).
sysRenderSize ChooseRenderSize(int32_t iModeWidth, int32_t iModeHeight, bool bSoftware,
                               int64_t llBudget = kCpuRenderPixels);
