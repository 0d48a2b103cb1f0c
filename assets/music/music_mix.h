#pragma once
// The mix: renders every event of a score into instrument buses, applies the sidechain,
// the delay and reverb sends, the master fade and the limiter.
#include "assets/music/music_dsp.h"
#include "assets/music/music_score.h"

namespace music {

// The file must not peak above -1 dBFS once decoded. MP3 coding overshoots the peaks of
// its input by about 0.3 dB on this material (measured), so the master is limited half
// a decibel lower: -1.5 dBFS.
constexpr float kFileCeiling = 0.8913f;  // -1 dBFS
constexpr float kCeiling = 0.8414f;      // -1.5 dBFS

// What the mix measured on the way out.
struct MixStats {
  float peakBeforeLimiter = 0.0f;
  double peakSeconds = 0.0;  // where that peak is
  float deepestLimiterGain = 1.0f;  // 1 = the limiter never acted
};

// Renders `score` into a buffer of `seconds` (44.1 kHz stereo, limited to kCeiling).
Stereo mixScore(const Score& score, double seconds, MixStats* stats = nullptr);

}  // namespace music
