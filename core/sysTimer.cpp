#include "core/sysTimer.h"

sysTimer* g_pTimer = nullptr;
int64_t g_llTimerFrequency = 0;

int64_t sysCounterToMilliseconds(int64_t counter, int64_t frequency) {
  // Multiply first for full precision, in 128 bits: a nanosecond counter (frequency 1e9)
  // times 1000 leaves 64 bits after about 106 days of system uptime.
  const __int128 scaled = static_cast<__int128>(counter) * 1000;
  return static_cast<int64_t>(scaled / frequency);
}

sysTimer::sysTimer(sysClockSource& clock) : m_pClock(&clock) {}

void sysTimer::SetClockSource(sysClockSource& clock) { m_pClock = &clock; }

int64_t sysTimer::ReadMilliseconds() {
  g_llTimerFrequency = m_pClock->PerformanceFrequency();
  if (g_llTimerFrequency != 0) {
    return sysCounterToMilliseconds(m_pClock->PerformanceCounter(), g_llTimerFrequency);
  }
  return static_cast<int64_t>(m_pClock->TickCount());
}

bool sysTimer::Reset() {
  const int64_t now = ReadMilliseconds();
  m_llSecondMark = now;
  m_llStart = now;
  m_llPrevious = now;
  return true;
}

void sysTimer::Update() {
  m_iFrameCount += 1;
  const int64_t now = ReadMilliseconds();
  m_llElapsed = now - m_llStart;
  // The frame that closes a second is counted in it; missed seconds after a long frame
  // are not reported, the next second simply starts now.
  if (now >= m_llSecondMark + 1000) {
    m_iFPS = m_iFrameCount;
    m_iFrameCount = 0;
    m_llSecondMark = now;
  }
  const int64_t now2 = ReadMilliseconds();
  m_llDelta = now2 - m_llPrevious;
  m_llPrevious = now2;
}
