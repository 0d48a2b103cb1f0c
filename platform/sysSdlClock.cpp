/*
 * Passes SDL's counters through: a PerformanceCounter difference over PerformanceFrequency is
 * seconds, and TickCount returns to 0 after about 49.7 days.
 */
#include "platform/sysSdlClock.h"

#include <SDL.h>

int64_t sysSdlClock::PerformanceFrequency() {
  return static_cast<int64_t>(SDL_GetPerformanceFrequency());
}

int64_t sysSdlClock::PerformanceCounter() {
  return static_cast<int64_t>(SDL_GetPerformanceCounter());
}

uint32_t sysSdlClock::TickCount() {
  return static_cast<uint32_t>(SDL_GetTicks64() & 0xFFFFFFFFu);
}
