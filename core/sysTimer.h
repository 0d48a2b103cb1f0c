#pragma once
// The demo clock: integer milliseconds read from a sysClockSource.
//
// Reset marks time zero; Update, once per frame, advances demo time (m_llElapsed), the
// frame duration (m_llDelta) and the frame-rate count (m_iFPS). Everything timed in the
// program reads the one instance through g_pTimer.
#include <cstdint>

#include "core/sysClock.h"

class sysTimer {
public:
  // Every member starts at zero; the clock source is borrowed, never released.
  explicit sysTimer(sysClockSource& clock);

  // Replaces the clock source (borrowed).
  void SetClockSource(sysClockSource& clock);

  // Restarts the clock: second mark, start and previous reading become now. Elapsed,
  // delta and the frame counts keep their values until the next Update. Returns true.
  bool Reset();

  // Advances the clock; call once per frame.
  void Update();

  // The millisecond clock: counter × 1000 / frequency (truncating) when the source has a
  // high-resolution counter, otherwise the tick count. Stores the frequency it read in
  // g_llTimerFrequency.
  int64_t ReadMilliseconds();

  int64_t m_llSecondMark = 0;  // clock value at which the current frame-rate second began
  int64_t m_llStart = 0;       // clock value at the last Reset
  int32_t m_iFPS = 0;          // Update calls in the last completed second
  int32_t m_iFrameCount = 0;   // Update calls since m_llSecondMark
  int64_t m_llElapsed = 0;     // demo time: first reading of the latest Update − m_llStart
  int64_t m_llPrevious = 0;    // second reading of the latest Update (or the Reset value)
  int64_t m_llDelta = 0;       // difference of the second readings of the latest two Updates

private:
  sysClockSource* m_pClock;
};

// The demo's timer; null until the application creates it.
extern sysTimer* g_pTimer;

// Counter frequency seen by the latest clock reading (queried again on every reading).
extern int64_t g_llTimerFrequency;

// counter × 1000 / frequency, truncated toward zero, as if computed in unbounded
// integers; frequency must not be 0.
int64_t sysCounterToMilliseconds(int64_t counter, int64_t frequency);
