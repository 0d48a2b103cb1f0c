#pragma once
// The demo without a window, for offline rendering and tests: the same sysGraphics on a
// headless swap chain of a given size, driven by a clock the caller sets, so that any
// frame can be drawn at any demo time with any audio level.
#include <cstdint>

#include "core/sysClock.h"
#include "core/sysTimer.h"
#include "demo/sysGraphics.h"

namespace gpu {
class Texture2D;
}

// A clock that stands where it is put: milliseconds, set by the caller.
class sysManualClock final : public sysClockSource {
public:
  void SetMilliseconds(int64_t llMs) { m_llMs = llMs; }
  int64_t PerformanceFrequency() override { return 1000; }
  int64_t PerformanceCounter() override { return m_llMs; }
  uint32_t TickCount() override { return static_cast<uint32_t>(m_llMs); }

private:
  int64_t m_llMs = 0;
};

class sysHeadlessDemo {
public:
  sysHeadlessDemo();
  // Runs Shutdown.
  ~sysHeadlessDemo();
  sysHeadlessDemo(const sysHeadlessDemo&) = delete;
  sysHeadlessDemo& operator=(const sysHeadlessDemo&) = delete;

  // Publishes the screen size and the timer and builds the graphics on a headless swap
  // chain of iWidth × iHeight (no v-sync, windowed). False when a start-up step fails
  // (its box goes wherever boxes go, e.g. a test sink); sysException passes through.
  bool Initialize(int iWidth, int iHeight);

  // Draws and presents one frame at demo time llTimeMs with the audio level fPeak (the
  // sound's block becomes that one value, so m_fPeak = max(fPeak, 0)). Times should not
  // decrease between frames: the scenes' clocks advance by the difference.
  void DrawFrame(int64_t llTimeMs, float fPeak);

  // Swap-chain buffer 0 with the last frame (R8G8B8A8), null before Initialize.
  gpu::Texture2D* GetBackBuffer() const;

  // Releases the graphics and withdraws the published values.
  void Shutdown();

  sysManualClock m_clock;  // before the timer, which borrows it
  sysTimer m_timer;
  sysGraphics m_graphics;
};
