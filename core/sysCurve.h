#pragma once
// Timed interpolation curves on the demo clock.
//
// A curve is a list of segments, each with an interpolation mode, a closed time range
// [start, end] in demo milliseconds and a value record. The activity test finds the first
// segment (in insertion order) that contains the time; the value of one from/to pair is
// then read from that segment. Most curves carry one pair (sysCurve); users with a larger
// record (several pairs) instantiate sysCurveOf with their own record type.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/sysTimer.h"

// Interpolation modes of a segment.
enum sysCurveMode : int32_t {
  eCurveHold = 0,    // the segment's from value
  eCurveLinear = 1,  // from + (to − from) × f
  eCurveCosine = 2,  // cosine ease from → to
};

// Position of now inside [start, end] as a fraction, (now − start) ÷ (end − start) in
// floating point stored as f32. A zero-length segment gives 0.
float sysCurveFraction(int64_t now, int64_t start, int64_t end);

// The value of one from/to pair at fraction f under mode; unknown modes give 0.0.
// Single precision throughout.
float sysCurveInterpolate(int32_t mode, float f, float from, float to);

// One segment: mode, closed time range in demo milliseconds, the value record.
template <class TValues>
struct sysCurveSegment {
  int32_t mode = eCurveHold;
  int64_t start = 0;
  int64_t end = 0;
  TValues values{};
};

// A curve over an arbitrary value record.
template <class TValues>
class sysCurveOf {
public:
  // Appends a segment.
  void AddSegment(int32_t mode, int64_t start, int64_t end, const TValues& values) {
    segments.push_back(sysCurveSegment<TValues>{mode, start, end, values});
  }

  // Activity test at the current demo time, g_pTimer->m_llElapsed.
  bool IsActive() {
    assert(g_pTimer != nullptr);
    return IsActive(g_pTimer->m_llElapsed);
  }

  // Activity test at demo time llNow: selects the first segment with start ≤ llNow ≤ end
  // and sets currentSegment and fraction (−1 and 0 when none); true when one was found.
  bool IsActive(int64_t llNow) {
    currentSegment = -1;
    fraction = 0.0f;
    for (size_t i = 0; i < segments.size(); ++i) {
      const sysCurveSegment<TValues>& s = segments[i];
      if (s.start <= llNow && llNow <= s.end) {
        currentSegment = static_cast<int32_t>(i);
        fraction = sysCurveFraction(llNow, s.start, s.end);
        return true;
      }
    }
    return false;
  }

  // Interpolates one from/to pair with the mode of the segment found by the last
  // activity test; 0.0 when that test found none.
  float Value(float from, float to) const {
    const sysCurveSegment<TValues>* s = CurrentSegment();
    return s ? sysCurveInterpolate(s->mode, fraction, from, to) : 0.0f;
  }

  // The segment found by the last activity test, null when none.
  const sysCurveSegment<TValues>* CurrentSegment() const {
    if (currentSegment < 0 || static_cast<size_t>(currentSegment) >= segments.size()) return nullptr;
    return &segments[static_cast<size_t>(currentSegment)];
  }

  std::vector<sysCurveSegment<TValues>> segments;  // in insertion order
  int32_t currentSegment = -1;                     // found by the last activity test, −1 if none
  float fraction = 0.0f;                           // position inside it, 0.0 if none
};

// The value record of the common curves: one from/to pair.
struct sysCurvePair {
  float from = 0.0f;
  float to = 0.0f;
};

// A curve of one from/to pair per segment (material levels, roll, shake, field of view,
// overlay alpha).
class sysCurve : public sysCurveOf<sysCurvePair> {
public:
  using sysCurveOf<sysCurvePair>::AddSegment;
  using sysCurveOf<sysCurvePair>::Value;

  // Appends a segment from → to.
  void AddSegment(int32_t mode, int64_t start, int64_t end, float from, float to) {
    AddSegment(mode, start, end, sysCurvePair{from, to});
  }

  // The value of the segment found by the last activity test; 0.0 when none.
  float Value() const {
    const sysCurveSegment<sysCurvePair>* s = CurrentSegment();
    return s ? sysCurveInterpolate(s->mode, fraction, s->values.from, s->values.to) : 0.0f;
  }
};
