#pragma once
// Whole-buffer effects of the mix: the ping-pong delay, the reverb, the sidechain duck
// and the master limiter. Each works offline on a complete buffer.
#include <vector>

#include "assets/music/music_dsp.h"

namespace music {

struct DelaySettings {
  double seconds = 0.3;   // echo spacing
  float feedback = 0.4f;  // level of each further echo
  float dampHz = 3500.0f; // echoes get darker as they repeat
};

// Stereo ping-pong delay: the left input echoes right, then left, and so on. Returns the
// wet signal only (the caller mixes it back).
Stereo pingPongDelay(const Stereo& in, const DelaySettings& settings);

struct ReverbSettings {
  float roomSize = 0.86f;  // comb feedback: decay length
  float damping = 0.35f;   // high-frequency loss per pass
  float width = 1.0f;      // 0 mono, 1 full stereo
};

// A parallel-comb / series-allpass room (eight combs, four allpasses per channel with
// offset tunings for width). Returns the wet signal only.
Stereo reverb(const Stereo& in, const ReverbSettings& settings);

// Multiplies the buffer by a gain curve that dips to (1 - depth) at every hit time and
// recovers over releaseSeconds: the pumping that keeps the kick clear of the bass.
void duck(Stereo& buffer, const std::vector<double>& hitSeconds, float depth,
          float releaseSeconds);

// Limits |sample| to ceiling with a look-ahead gain that reaches each peak before it
// arrives and recovers over releaseSeconds. The result never exceeds ceiling. Returns the
// deepest gain reduction applied, as a gain (1 means untouched).
float limit(Stereo& buffer, float ceiling, double lookaheadSeconds, double releaseSeconds);

}  // namespace music
