// The master limiter: nothing passes the ceiling, and quiet passages are left alone.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/music/music_effects.h"

namespace {

TEST(musicLimiter, HoldsTheCeilingAndLeavesQuietPassagesAlone) {
  // Two seconds of a quiet 220 Hz tone with loud bursts of different lengths in the
  // middle, including a single-sample spike and a burst at the very last frame.
  music::Stereo s(2 * music::kSampleRate);
  for (size_t f = 0; f < s.frames(); ++f) {
    const float tone = 0.3f * std::sin(2.0f * music::kPi * 220.0f * f / music::kSampleRate);
    s.l[f] = tone;
    s.r[f] = -tone;
  }
  const struct {
    size_t at, len;
    float level;
  } bursts[] = {{30000, 1, 3.0f}, {50000, 40, 1.5f}, {60000, 4000, 1.2f}, {88199, 1, -2.0f}};
  for (const auto& b : bursts) {
    for (size_t f = b.at; f < b.at + b.len; ++f) s.l[f] = b.level;
  }
  const music::Stereo before = s;
  const float ceiling = 0.89f;
  const float deepest = music::limit(s, ceiling, 0.0015, 0.06);
  EXPECT_LT(deepest, ceiling / 2.9f);
  float peak = 0.0f;
  for (size_t f = 0; f < s.frames(); ++f) peak = std::max({peak, std::fabs(s.l[f]), std::fabs(s.r[f])});
  EXPECT_LE(peak, ceiling);
  // Far from any burst the signal is untouched.
  for (size_t f = 1000; f < 20000; ++f) {
    ASSERT_EQ(s.l[f], before.l[f]) << f;
    ASSERT_EQ(s.r[f], before.r[f]) << f;
  }
  // The gain glides rather than steps: next to the spike, neighbours are reduced too.
  EXPECT_LT(std::fabs(s.l[30000 - 30]), std::fabs(before.l[30000 - 30]));
}

}  // namespace
