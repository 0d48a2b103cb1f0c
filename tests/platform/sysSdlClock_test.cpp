/*
 * Checks the clock over a real 20 ms sleep, through its performance counter and through its tick
 * count.
 */
#include "platform/sysSdlClock.h"

#include <SDL.h>
#include <gtest/gtest.h>

TEST(sysSdlClock, CounterAdvancesAtItsFrequencyAndTicksFollowSdl) {
  sysSdlClock clock;
  sysClockSource& source = clock;
  const int64_t frequency = source.PerformanceFrequency();
  ASSERT_GT(frequency, 0);

  const int64_t start = source.PerformanceCounter();
  const uint32_t ticksBefore = static_cast<uint32_t>(SDL_GetTicks64());
  SDL_Delay(20);
  const int64_t elapsed = source.PerformanceCounter() - start;
  const uint32_t ticks = source.TickCount();
  // At least the 20 ms slept, and not absurdly more on a loaded machine.
  EXPECT_GE(elapsed * 1000 / frequency, 19);
  EXPECT_LT(elapsed * 1000 / frequency, 2000);
  // Unsigned 32-bit subtraction stays right even if the tick count wraps between the two readings;
  // 19 allows 1 ms for rounding.
  EXPECT_GE(static_cast<uint32_t>(ticks - ticksBefore), 19u);
  EXPECT_LE(ticks, static_cast<uint32_t>(SDL_GetTicks64()));
}
