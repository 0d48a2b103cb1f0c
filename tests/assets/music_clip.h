#pragma once
// A short, loud test clip from the real instruments: a kick on every beat and a held
// lead note, limited like the piece.
#include "assets/music/music_mix.h"
#include "assets/music/music_score.h"

namespace musicTest {

inline music::Stereo kickClip(double seconds) {
  music::Score score;
  for (double t = 0.1; t + 0.3 < seconds; t += music::kBeat) score.kick.push_back({t, 1.0f});
  score.lead.push_back({0.2, seconds - 0.8, 69.0f, 0.8f});
  return music::mixScore(score, seconds);
}

}  // namespace musicTest
