/*
 * Turns the timings and counts gathered during a capture into a text report, and supplies the
 * clocks and the heap reading for them. Report only formats: the fields of captureBench must be
 * filled in beforehand. Per-frame samples are reduced through CapturePercentile, while the
 * start-up times and pipeline counts are printed as stored.
 */
#include "tools/capture/captureBench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <malloc.h>

#include "tools/capture/captureState.h"

namespace {

// A demo time inside window w, for its name.
constexpr int64_t kWindowProbe[captureBench::kWindows] = {0, 12800, 25600, 38400, 51200, 64000, 70800, 86000};

// A result longer than 255 characters is cut there. The arguments reach snprintf as they are, so
// their types must match the format, hence the casts to long long in the callers.
std::string Line(const char* format, auto... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

}  // namespace

// Takes its own copy of the values, so sorting leaves the caller's samples in frame order.
double CapturePercentile(std::vector<double> values, double percent) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  // Five values at 50 percent: 2.5 rounds up to rank 3, index 2, the middle one. Four values at 50
  // percent give rank 2, the lower of the middle pair, with no averaging. The clamp turns rank 0,
  // from 0 percent, into the smallest value.
  const double rank = std::ceil(percent / 100.0 * static_cast<double>(values.size()));
  const size_t index = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size()))) - 1;
  return values[index];
}

// A steady clock has no fixed starting point, so only the difference of two readings means
// anything; setting the system time does not disturb it.
double CaptureWallMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double CaptureThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

std::string captureBench::Report() const {
  std::string out;
  out += "start-up\n";
  out += Line("  archive     %9.1f ms  (demo.dat unpacked)\n", archiveMs);
  out += Line("  soundtrack  %9.1f ms  (moontide.mp3 decoded for the audio level)\n", soundtrackMs);
  out += Line("  graphics    %9.1f ms  (device, shaders, textures, targets, scenes, particles; %llu pipelines)\n",
              graphicsMs, static_cast<unsigned long long>(llStartupPipelines));
  out += Line("  first frame %9.1f ms  (%llu pipelines)\n", firstFrameMs,
              static_cast<unsigned long long>(llFirstFramePipelines));
  out += "frames after the first, per window\n";
  out += Line("  %-13s %7s %10s %10s %8s %14s %7s %7s %10s %10s\n", "window", "frames", "median ms", "p99 ms", "fps",
              "cpu median ms", "passes", "inline", "hand-overs", "pipelines");
  for (int w = 0; w < kWindows; ++w) {
    const captureWindowStats& s = windows[w];
    // A window without frames gets no row.
    if (s.wallMs.empty()) continue;
    const double median = CapturePercentile(s.wallMs, 50.0);
    // The rate comes from the median frame, so 20 ms shows as 50.0 fps whatever the slow frames
    // took. The pipelines column is the window's total, unlike the medians beside it.
    out += Line("  %-13s %7zu %10.2f %10.2f %8.1f %14.2f %7.0f %7.0f %10.0f %10llu\n",
                CaptureProgrammeName(kWindowProbe[w]), s.wallMs.size(), median, CapturePercentile(s.wallMs, 99.0),
                median > 0.0 ? 1000.0 / median : 0.0, CapturePercentile(s.cpuMs, 50.0),
                CapturePercentile(s.passes, 50.0), CapturePercentile(s.inlinePasses, 50.0),
                CapturePercentile(s.handOvers, 50.0), static_cast<unsigned long long>(s.llPipelines));
  }
  out += Line("throughput: %lld frames in %.1f s, %.2f frames per second\n", static_cast<long long>(llFrames),
              loopSeconds, loopSeconds > 0.0 ? static_cast<double>(llFrames) / loopSeconds : 0.0);
  // Negative when the heap shrank. Growth of 10 MB over 1024 frames prints as +10.0 KB per frame.
  const double grown = heapAfterMb - heapBeforeMb;
  out += Line("heap in use: %.1f MB before the first frame, %.1f MB after the last (%+.1f KB per frame)\n",
              heapBeforeMb, heapAfterMb, llFrames > 0 ? grown * 1024.0 / static_cast<double>(llFrames) : 0.0);
  return out;
}

double CaptureHeapInUseMb() {
  const struct mallinfo2 info = mallinfo2();
  // Large blocks that malloc maps separately are counted in hblkhd and not in uordblks, so both
  // are needed.
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}
