#include "demo/sysRenderSize.h"

#include <algorithm>
#include <cmath>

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
