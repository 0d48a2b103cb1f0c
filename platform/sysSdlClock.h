#pragma once
// The real clock behind sysTimer: SDL's high-resolution counter and millisecond ticks.
#include "core/sysClock.h"

// sysClockSource over SDL_GetPerformanceCounter/Frequency and SDL_GetTicks64. Needs no
// SDL subsystem to be initialised.
class sysSdlClock final : public sysClockSource {
public:
  int64_t PerformanceFrequency() override;
  int64_t PerformanceCounter() override;
  // The low 32 bits of SDL's 64-bit millisecond count, wrapping like the system tick count.
  uint32_t TickCount() override;
};
