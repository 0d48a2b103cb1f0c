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

// The budget fitted to a measurement: in proportion to the time left, never below the
// floor, and the probe itself when there was nothing to go by.
TEST(RenderSize, MeasuredBudgetFollowsTheSlowestWindow) {
  constexpr int64_t kProbe = 640 * 360;
  const struct {
    double ms;
    int64_t pixels;
  } cases[] = {
      {25.0, kProbe},          // exactly the budget: the probe
      {12.5, 2 * kProbe},      // twice as fast: twice the pixels
      {50.0, kProbe / 2},      // twice as slow: half
      {5000.0, kCpuFewestPixels},  // hopeless: the floor
      {0.0, kProbe},           // no measurement
      {-1.0, kProbe},
  };
  for (const auto& c : cases) EXPECT_EQ(FitRenderPixels(kProbe, c.ms, 25.0), c.pixels) << c.ms;
  // The 30 frames a second of the live demo keep a margin.
  EXPECT_LT(FitRenderPixels(kProbe, 1000.0 / 30.0), kProbe);
  // A fast machine gets a 16:9 mode's full size, a slower one less of it, aspect kept.
  EXPECT_EQ(ChooseRenderSize(1920, 1080, true, FitRenderPixels(kProbe, 1.0)).iWidth, 1920);
  const sysRenderSize slow = ChooseRenderSize(1920, 1080, true, FitRenderPixels(kProbe, 50.0, 25.0));
  EXPECT_EQ(slow.iWidth, 452);
  EXPECT_EQ(slow.iHeight, 254);
}

}  // namespace
