// The live picture size: the mode on a hardware device; on the CPU device the mode's aspect
// within the pixel budget, never larger than the mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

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

// The budget fitted to two measurements, each frame a fixed cost plus one per pixel: the frame that
// reaches the budget first sets it, one whose fixed cost nearly fills the budget or is over it only
// stops the picture from slowing it by more than a fifth, never below the floor, and what is not a
// measurement gives nothing (the caller's fallback).
TEST(RenderSize, MeasuredBudgetFollowsTheSlowestWindowsFixedAndPixelCosts) {
  constexpr int64_t kSmall = 320 * 180;
  constexpr int64_t kLarge = 640 * 360;
  const auto costs = [](int64_t pixels, std::vector<double> ms) { return sysFrameCosts{pixels, std::move(ms), {}, 0.0}; };
  const struct {
    const char* what;
    sysFrameCosts small, large;
    int64_t pixels;
  } cases[] = {
      // All in proportion to the pixels, 25 ms at the large size: the large size.
      {"proportional", costs(kSmall, {6.25}), costs(kLarge, {25.0}), kLarge},
      // 10 ms fixed, 15 ms per 3/4 of the large size's pixels: 20 ms per large size, so
      // 15 ms of room holds 3/4 of it.
      {"fixed part", costs(kSmall, {15.0}), costs(kLarge, {30.0}), kLarge * 3 / 4},
      // The frame that grows fastest limits, though the other is slower at both probes.
      {"two frames", costs(kSmall, {10.0, 19.0}), costs(kLarge, {20.0, 21.0}), 316800},
      // Fixed costs only (or noise around them): no limit from these frames.
      {"no pixel part", costs(kSmall, {12.0, 5.0}), costs(kLarge, {11.0, 5.0}), 10000000000},
      // 40 ms fixed: 48 ms is its limit, 8 ms of 1/172800 ms per pixel.
      {"fixed over budget", costs(kSmall, {41.0}), costs(kLarge, {44.0}), 460800},
      // 22 ms fixed, near the budget: 26.4 ms is its limit, not 25.
      {"fixed near budget", costs(kSmall, {23.0}), costs(kLarge, {26.0}), 253440},
      // ... and the others still hold theirs.
      {"with another", costs(kSmall, {41.0, 6.25}), costs(kLarge, {44.0, 25.0}), kLarge},
      {"slow at any size", costs(kSmall, {200.0}), costs(kLarge, {800.0}), kCpuFewestPixels},
      {"same sizes", costs(kLarge, {10.0}), costs(kLarge, {20.0}), 0},
      {"missing frames", costs(kSmall, {10.0, 12.0}), costs(kLarge, {20.0}), 0},
      {"nothing measured", costs(kSmall, {}), costs(kLarge, {}), 0},
      {"not a time", costs(kSmall, {0.0}), costs(kLarge, {20.0}), 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(FitRenderPixels(c.small, c.large, 25.0), c.pixels, 1) << c.what;
  // The live demo's 30 frames a second keep a margin: a frame of exactly 1/30 s does not fit.
  EXPECT_LT(FitRenderPixels(costs(kSmall, {1000.0 / 120}), costs(kLarge, {1000.0 / 30})), kLarge);
  // A fast machine gets a 16:9 mode's full size, a slower one less of it, aspect kept.
  const int64_t fast = FitRenderPixels(costs(kSmall, {1.0}), costs(kLarge, {2.0}));
  EXPECT_EQ(ChooseRenderSize(1920, 1080, true, fast).iWidth, 1920);
  const sysRenderSize slow = ChooseRenderSize(1920, 1080, true, FitRenderPixels(costs(kSmall, {12.5}), costs(kLarge, {50.0}), 25.0));
  EXPECT_EQ(slow.iWidth, 452);
  EXPECT_EQ(slow.iHeight, 254);
}

}  // namespace
