#include "demo/sysRenderSize.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "demo/sysHeadless.h"
#include "platform/sysMessageBox.h"

sysRenderSize ChooseRenderSize(int32_t iModeWidth, int32_t iModeHeight, bool bSoftware, int64_t llBudget) {
  const sysRenderSize mode{iModeWidth, iModeHeight};
  if (!bSoftware || iModeWidth <= 0 || iModeHeight <= 0) return mode;
  const int64_t llPixels = int64_t{iModeWidth} * iModeHeight;
  if (llPixels <= llBudget) return mode;
  // w × h ≤ budget with w / h = W / H: w = sqrt(budget × W / H), h from w and the aspect.
  const double dWidth = std::floor(std::sqrt(static_cast<double>(llBudget) * iModeWidth / iModeHeight));
  int32_t iWidth = std::clamp(static_cast<int32_t>(dWidth), 1, iModeWidth);
  int32_t iHeight = static_cast<int32_t>(std::lround(static_cast<double>(iWidth) * iModeHeight / iModeWidth));
  iHeight = std::clamp(iHeight, 1, iModeHeight);
  return {iWidth, iHeight};
}

namespace {

// Well beyond any mode; keeps the conversions defined for absurdly fast measurements.
constexpr double kMostPixels = 1e10;

bool IsMeasurement(const sysFrameCosts& costs) {
  if (costs.llPixels <= 0 || costs.frameMs.empty()) return false;
  return std::all_of(costs.frameMs.begin(), costs.frameMs.end(), [](double ms) { return std::isfinite(ms) && ms > 0.0; });
}

// Warm-up frames at a picture of the given size, drawn by a demo of their own: none when
// its start-up fails (it fails again in the real one, which reports it, so this one shows
// no box and lets nothing escape).
sysFrameCosts MeasureFrames(sysRenderSize size, std::vector<sysFrameCosts>* pProbes) {
  constexpr int kRounds = 2;
  sysFrameCosts costs;
  costs.size = size;
  costs.llPixels = int64_t{size.iWidth} * size.iHeight;
  const auto start = std::chrono::steady_clock::now();
  const sysMessageBoxSink previous = SetMessageBoxSink([](const sysMessageBoxCall&) {});
  try {
    sysHeadlessDemo demo;
    // Silent: opening the sound device would start the music for a moment.
    demo.m_graphics.m_bSilent = true;
    if (demo.Initialize(size.iWidth, size.iHeight)) costs.frameMs = demo.m_graphics.WarmUpFrameMilliseconds(kRounds);
  } catch (...) {
    costs.frameMs.clear();
  }
  SetMessageBoxSink(previous);
  costs.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (pProbes) pProbes->push_back(costs);
  return costs;
}

}  // namespace

int64_t FitRenderPixels(const sysFrameCosts& small, const sysFrameCosts& large, double dBudgetMs) {
  if (!IsMeasurement(small) || !IsMeasurement(large) || small.frameMs.size() != large.frameMs.size() ||
      small.llPixels == large.llPixels || !(dBudgetMs > 0.0)) {
    return 0;
  }
  const double dSmall = static_cast<double>(small.llPixels);
  const double dLarge = static_cast<double>(large.llPixels);
  double dPixels = kMostPixels;
  for (size_t i = 0; i < small.frameMs.size(); ++i) {
    // A frame that costs less at more pixels is noise around a fixed cost.
    const double dPerPixel = std::max((large.frameMs[i] - small.frameMs[i]) / (dLarge - dSmall), 0.0);
    const double dFixed = std::max(small.frameMs[i] - dPerPixel * dSmall, 0.0);
    // A frame whose fixed part nearly fills the budget (or is over it) would hold the
    // picture at the floor for little or nothing: it is only kept from slowing much further.
    const double dFrameBudget = std::max(dBudgetMs, dFixed * kCpuFixedGrowth);
    if (dPerPixel > 0.0) dPixels = std::min(dPixels, (dFrameBudget - dFixed) / dPerPixel);
  }
  return std::max(static_cast<int64_t>(dPixels), kCpuFewestPixels);
}

sysRenderSize MeasureRenderSize(int32_t iModeWidth, int32_t iModeHeight, bool bSoftware,
                                std::vector<sysFrameCosts>* pProbes) {
  const sysRenderSize mode = ChooseRenderSize(iModeWidth, iModeHeight, false);
  if (!bSoftware || int64_t{iModeWidth} * iModeHeight <= kCpuSmallProbePixels) return mode;
  const sysFrameCosts first =
      MeasureFrames(ChooseRenderSize(iModeWidth, iModeHeight, true, kCpuSmallProbePixels), pProbes);
  if (!IsMeasurement(first)) return ChooseRenderSize(iModeWidth, iModeHeight, true);
  // A machine over the budget at the small probe is measured smaller still, not larger.
  const double dSlowest = *std::max_element(first.frameMs.begin(), first.frameMs.end());
  const int64_t llSecond = dSlowest < kCpuFrameBudgetMs ? kCpuProbePixels : kCpuFewestPixels;
  const sysFrameCosts second = MeasureFrames(ChooseRenderSize(iModeWidth, iModeHeight, true, llSecond), pProbes);
  const bool bSecondLarger = second.llPixels > first.llPixels;
  const int64_t llPixels = FitRenderPixels(bSecondLarger ? first : second, bSecondLarger ? second : first);
  if (llPixels <= 0) return ChooseRenderSize(iModeWidth, iModeHeight, true);
  return ChooseRenderSize(iModeWidth, iModeHeight, true, llPixels);
}
