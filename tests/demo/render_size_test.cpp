// The live picture size: the mode on a hardware device; on the CPU device the mode's aspect
// within the pixel budget, never larger than the mode.
#include <gtest/gtest.h>

#include <cstdlib>

#include "demo/sysRenderSize.h"

namespace {

TEST(RenderSize, CpuDeviceKeepsAspectWithinBudgetHardwareKeepsMode) {
  // The sizes within a budget of 640 x 360.
  constexpr int64_t kBudget = 640 * 360;
  const struct {
    int32_t w, h;
    bool software;
    int32_t rw, rh;
  } cases[] = {
      {1920, 1080, false, 1920, 1080}, {3840, 2160, false, 3840, 2160},  // hardware: always the mode
      {1920, 1080, true, 640, 360},    {3840, 2160, true, 640, 360},     {1280, 720, true, 640, 360},
      {640, 360, true, 640, 360},      {320, 240, true, 320, 240},       // within the budget: the mode
      {1280, 1024, true, 536, 429},    {1920, 1200, true, 607, 379},     {2560, 1080, true, 739, 312},
      {800, 600, true, 554, 416},      {1080, 1920, true, 360, 640},     // portrait too
  };
  for (const auto& c : cases) {
    const sysRenderSize r = ChooseRenderSize(c.w, c.h, c.software, kBudget);
    EXPECT_EQ(r.iWidth, c.rw) << c.w << " x " << c.h;
    EXPECT_EQ(r.iHeight, c.rh) << c.w << " x " << c.h;
    EXPECT_LE(r.iWidth, c.w);
    EXPECT_LE(r.iHeight, c.h);
    if (c.software) {
      EXPECT_LE(int64_t{r.iWidth} * r.iHeight, kBudget + r.iWidth) << c.w << " x " << c.h;
      // The aspect differs from the mode's by less than a pixel's rounding.
      EXPECT_LT(std::abs(double(r.iWidth) / r.iHeight - double(c.w) / c.h), double(c.w) / c.h / r.iHeight + 1e-9);
    }
  }
  // The live demo's own budget: a fifth of a 1080p mode each way.
  const sysRenderSize live = ChooseRenderSize(1920, 1080, true);
  EXPECT_EQ(live.iWidth, 384);
  EXPECT_EQ(live.iHeight, 216);
  EXPECT_EQ(ChooseRenderSize(1920, 1080, false).iWidth, 1920);
}

}  // namespace
