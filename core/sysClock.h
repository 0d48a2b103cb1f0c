#pragma once
// The clock that sysTimer reads. The real source (platform/) wraps the system's
// high-resolution counter and tick count; tests install a fake.
#include <cstdint>

class sysClockSource {
public:
  virtual ~sysClockSource() = default;
  // Counter ticks per second; 0 when there is no high-resolution counter.
  virtual int64_t PerformanceFrequency() = 0;
  virtual int64_t PerformanceCounter() = 0;
  // Milliseconds since some fixed point, 32-bit like the system tick count.
  virtual uint32_t TickCount() = 0;
};
