#pragma once
// The mix: renders every event of a score into instrument buses, applies the sidechain,
// the delay and reverb sends, the master fade and the limiter.
#include "assets/music/music_dsp.h"
#include "assets/music/music_score.h"

namespace music {

// Master ceiling: -1 dBFS, with a hair of margin for the encoder's rounding.
constexpr float kCeiling = 0.8913f * 0.995f;

// What the mix measured on the way out.
struct MixStats {
  float peakBeforeLimiter = 0.0f;
  double peakSeconds = 0.0;  // where that peak is
  float deepestLimiterGain = 1.0f;  // 1 = the limiter never acted
};

// Renders `score` into a buffer of `seconds` (44.1 kHz stereo, limited to kCeiling).
Stereo mixScore(const Score& score, double seconds, MixStats* stats = nullptr);

}  // namespace music
