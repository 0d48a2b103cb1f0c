#include "demo/sysRenderSize.h"

#include <algorithm>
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

int64_t FitRenderPixels(int64_t llProbePixels, double dSlowestMs, double dBudgetMs) {
  if (!(dSlowestMs > 0.0) || !(dBudgetMs > 0.0)) return std::max(llProbePixels, kCpuFewestPixels);
  const double dPixels = static_cast<double>(llProbePixels) * dBudgetMs / dSlowestMs;
  // Well beyond any mode; keeps the conversion defined for absurdly fast measurements.
  constexpr double kMostPixels = 1e10;
  return std::max(static_cast<int64_t>(std::min(dPixels, kMostPixels)), kCpuFewestPixels);
}

sysRenderSize MeasureRenderSize(int32_t iModeWidth, int32_t iModeHeight, bool bSoftware) {
  if (!bSoftware) return ChooseRenderSize(iModeWidth, iModeHeight, false);
  const sysRenderSize probe = ChooseRenderSize(iModeWidth, iModeHeight, true, kCpuProbePixels);
  double dSlowestMs = 0.0;
  // A start-up that fails here fails again in the real one, which reports it: the
  // measurement itself shows no box and lets nothing escape.
  const sysMessageBoxSink previous = SetMessageBoxSink([](const sysMessageBoxCall&) {});
  try {
    sysHeadlessDemo demo;
    // Silent: opening the sound device would start the music for a moment.
    demo.m_graphics.m_bSilent = true;
    if (demo.Initialize(probe.iWidth, probe.iHeight)) dSlowestMs = demo.m_graphics.SlowestWindowMilliseconds();
  } catch (...) {
    dSlowestMs = 0.0;
  }
  SetMessageBoxSink(previous);
  if (!(dSlowestMs > 0.0)) return ChooseRenderSize(iModeWidth, iModeHeight, true);
  const int64_t llProbePixels = int64_t{probe.iWidth} * probe.iHeight;
  return ChooseRenderSize(iModeWidth, iModeHeight, true, FitRenderPixels(llProbePixels, dSlowestMs));
}
