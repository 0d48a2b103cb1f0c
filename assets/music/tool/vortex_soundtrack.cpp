// vortex-soundtrack: renders "moontide" and writes it as an MP3 file.
//   vortex-soundtrack <output.mp3>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "assets/music/moontide.h"

// Exits with 2 for wrong usage, 1 when encoding or writing fails and 0 on success.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vortex-soundtrack <output.mp3>\n");
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  music::MixStats stats;
  const music::Stereo pcm = music::renderMoontide(&stats);
  const auto t1 = Clock::now();
  std::vector<uint8_t> bytes;
  std::string error;
  // The empty braces select the defaults, 256 kbit/s and quality 2. Short-circuiting means a
  // failed encode never touches the output path.
  if (!music::encodeMp3(pcm, {}, bytes, error) ||
      !music::writeFileAtomically(argv[1], bytes, error)) {
    std::fprintf(stderr, "vortex-soundtrack: %s\n", error.c_str());
    return 1;
  }
  // The reported encoding time therefore includes writing the file.
  const auto t2 = Clock::now();
  const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  // Gains become decibels as 20 log10, so 0.5 prints as -6.0; the 1e-9 floor turns silence into
  // -180 instead of minus infinity.
  std::printf("vortex-soundtrack: %s, %.1f s, %zu bytes; peak before limiter %.1f dBFS, "
              "deepest limiting %.1f dB; synthesis %.0f ms, encoding %.0f ms\n",
              argv[1], static_cast<double>(pcm.frames()) / music::kSampleRate, bytes.size(),
              20.0 * std::log10(std::max(1e-9f, stats.peakBeforeLimiter)),
              20.0 * std::log10(stats.deepestLimiterGain), ms(t1 - t0), ms(t2 - t1));
  return 0;
}
