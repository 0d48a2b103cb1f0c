#include <gtest/gtest.h>

#include <deque>

#include "core/sysTimer.h"

namespace {

// Counter values are handed out in order, one per reading; the frequency and tick count
// are fixed unless a test changes them.
class FakeClock : public sysClockSource {
public:
  int64_t PerformanceFrequency() override {
    ++frequencyQueries;
    return frequency;
  }
  int64_t PerformanceCounter() override {
    ++counterReads;
    if (counters.empty()) return last;
    last = counters.front();
    counters.pop_front();
    return last;
  }
  uint32_t TickCount() override { return tick; }

  int64_t frequency = 1000;  // counter in milliseconds unless a test says otherwise
  std::deque<int64_t> counters;
  int64_t last = 0;
  uint32_t tick = 0;
  int frequencyQueries = 0;
  int counterReads = 0;
};

}  // namespace

TEST(Timer, MillisecondClock) {
  FakeClock clock;
  sysTimer timer(clock);
  clock.frequency = 10'000'000;
  clock.counters = {123'456'789};
  EXPECT_EQ(timer.ReadMilliseconds(), 12345);
  EXPECT_EQ(g_llTimerFrequency, 10'000'000);

  // Without a high-resolution counter the tick count is used, widened without sign.
  clock.frequency = 0;
  clock.tick = 0xFFFFFFFFu;
  EXPECT_EQ(timer.ReadMilliseconds(), 4294967295LL);
  EXPECT_EQ(g_llTimerFrequency, 0);
  EXPECT_EQ(clock.frequencyQueries, 2);
  EXPECT_EQ(clock.counterReads, 1);
}

TEST(Timer, CounterConversionMultipliesFirstWithoutOverflow) {
  EXPECT_EQ(sysCounterToMilliseconds(2, 3), 666);       // 2000 / 3, not 2 / 3 × 1000
  EXPECT_EQ(sysCounterToMilliseconds(-1, 3), -333);     // truncation toward zero
  // A nanosecond counter 200 days after boot: counter × 1000 exceeds 64 bits.
  const int64_t ns = 200LL * 86400 * 1'000'000'000;
  EXPECT_EQ(sysCounterToMilliseconds(ns + 999'999, 1'000'000'000), 200LL * 86400 * 1000);
}

TEST(Timer, ElapsedFromFirstReadingDeltaFromSecond) {
  FakeClock clock;
  sysTimer timer(clock);
  clock.counters = {1000};
  EXPECT_TRUE(timer.Reset());
  EXPECT_EQ(timer.m_llStart, 1000);
  EXPECT_EQ(timer.m_llPrevious, 1000);
  EXPECT_EQ(timer.m_llSecondMark, 1000);

  clock.counters = {1010, 1013, 1030, 1031};
  timer.Update();
  EXPECT_EQ(timer.m_llElapsed, 10);
  EXPECT_EQ(timer.m_llDelta, 13);
  timer.Update();
  EXPECT_EQ(timer.m_llElapsed, 30);
  EXPECT_EQ(timer.m_llDelta, 18);
  EXPECT_EQ(timer.m_iFrameCount, 2);
  EXPECT_EQ(timer.m_iFPS, 0);

  // Reset moves the marks but keeps elapsed, delta and the frame counts.
  clock.counters = {5000};
  timer.Reset();
  EXPECT_EQ(timer.m_llElapsed, 30);
  EXPECT_EQ(timer.m_llDelta, 18);
  EXPECT_EQ(timer.m_iFrameCount, 2);
  clock.counters = {5004, 5005};
  timer.Update();
  EXPECT_EQ(timer.m_llElapsed, 4);
  EXPECT_EQ(timer.m_llDelta, 5);
}

TEST(Timer, FramesPerSecondRule) {
  FakeClock clock;
  sysTimer timer(clock);
  clock.counters = {0};
  timer.Reset();
  auto frameAt = [&](int64_t ms) {
    clock.counters = {ms, ms};
    timer.Update();
  };
  frameAt(100);
  frameAt(500);
  frameAt(999);
  EXPECT_EQ(timer.m_iFPS, 0);
  EXPECT_EQ(timer.m_iFrameCount, 3);
  frameAt(1000);  // the frame that ends the second counts in it
  EXPECT_EQ(timer.m_iFPS, 4);
  EXPECT_EQ(timer.m_iFrameCount, 0);
  EXPECT_EQ(timer.m_llSecondMark, 1000);
  frameAt(1500);
  frameAt(5000);  // a long frame: the frames since the mark count, a new second starts now
  EXPECT_EQ(timer.m_iFPS, 2);
  EXPECT_EQ(timer.m_llSecondMark, 5000);
  frameAt(5999);
  EXPECT_EQ(timer.m_iFPS, 2);
  EXPECT_EQ(timer.m_iFrameCount, 1);
  frameAt(6000);
  EXPECT_EQ(timer.m_iFPS, 2);
  EXPECT_EQ(clock.frequencyQueries, clock.counterReads);  // frequency asked on every reading
}
