#include "core/sysCurve.h"

#include <cmath>

float sysCurveFraction(int64_t now, int64_t start, int64_t end) {
  // Differences in unsigned arithmetic: end − start is non-negative here and may not fit
  // in a signed 64-bit value when the bounds are far apart.
  const uint64_t span = static_cast<uint64_t>(end) - static_cast<uint64_t>(start);
  if (span == 0) return 0.0f;  // a single instant: 0 ÷ 0 would make every value NaN
  const uint64_t offset = static_cast<uint64_t>(now) - static_cast<uint64_t>(start);
  return static_cast<float>(static_cast<double>(offset) / static_cast<double>(span));
}

float sysCurveInterpolate(int32_t mode, float f, float from, float to) {
  switch (mode) {
    case eCurveHold:
      return from;
    case eCurveLinear:
      return from + (to - from) * f;
    case eCurveCosine: {
      const float c = (1.0f - std::cos(f * 3.1415927f)) * 0.5f;
      return (1.0f - c) * from + c * to;
    }
    default:
      return 0.0f;
  }
}
