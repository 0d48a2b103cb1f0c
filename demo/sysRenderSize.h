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

// The largest picture the CPU device draws live: a fifth of 1920 x 1080 each way. With the
// small targets drawn without the rasterizer threads the cost follows the pixels down to
// about this size, where the bokeh windows reach 20 frames a second on 16 cores (at
// 640 x 360 they draw 9); below it the fixed costs of the passes and the particles stay.
inline constexpr int64_t kCpuRenderPixels = 384 * 216;

// The mode itself on a hardware device or when it is no larger than the budget; otherwise
// the largest size within the budget with the mode's aspect (to the nearest pixel).
sysRenderSize ChooseRenderSize(int32_t iModeWidth, int32_t iModeHeight, bool bSoftware,
                               int64_t llBudget = kCpuRenderPixels);
