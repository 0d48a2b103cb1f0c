// The rendered soundtrack: its length, its ceiling, its beat and its ending, read the way
// the visuals read it (the largest sample of each block of 512 interleaved samples).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/music/moontide.h"
#include "assets/music/music_score.h"
#include "platform/audio_pcm.h"

namespace {

using music::kSampleRate;

// Rendering takes a second or two; each test case runs in its own process under ctest,
// so the render is shared only within one.
const music::Stereo& piece() {
  static const music::Stereo s = music::renderMoontide();
  return s;
}

// The level the visuals would read from the block of 512 samples ending at `t` seconds.
float levelAt(const music::Stereo& s, double t) {
  std::vector<float> block(512);
  const size_t end = std::min(s.frames(), music::toFrame(t));
  const size_t begin = end >= 256 ? end - 256 : 0;
  size_t k = 0;
  for (size_t f = begin; f < end; ++f) {
    block[k++] = s.l[f];
    block[k++] = s.r[f];
  }
  return audioPeak(block.data(), k);
}

// The highest level read in [t0, t1], sampled every 5 ms like a fast frame loop.
float maxLevel(const music::Stereo& s, double t0, double t1) {
  float m = 0.0f;
  for (double t = t0; t <= t1; t += 0.005) m = std::max(m, levelAt(s, t));
  return m;
}

TEST(moontide, LengthAndCeiling) {
  const music::Stereo& s = piece();
  EXPECT_EQ(s.frames(), static_cast<size_t>(86 * kSampleRate));
  const float ceiling = std::pow(10.0f, -1.0f / 20.0f);
  float peak = 0.0f;
  size_t bad = 0;
  for (size_t f = 0; f < s.frames(); ++f) {
    if (!std::isfinite(s.l[f]) || !std::isfinite(s.r[f])) ++bad;
    peak = std::max({peak, std::fabs(s.l[f]), std::fabs(s.r[f])});
  }
  EXPECT_EQ(bad, 0u);
  EXPECT_LE(peak, ceiling);
  // The limiter should be doing its job at the loudest point, not idling far below.
  EXPECT_GT(peak, 0.8f * ceiling);
}

// In the drop, every beat brings a kick: the level right after each beat is clearly
// above the level between beats. The intro has no kick: nothing there comes close.
TEST(moontide, KicksOnEveryBeatOfTheDropAndNoneInTheIntro) {
  const music::Stereo& s = piece();
  std::vector<float> onBeat;
  int clear = 0, beats = 0;
  for (double t = music::kDropStart; t + music::kBeat <= music::kGrooveStart + 1e-9;
       t += music::kBeat, ++beats) {
    const float on = maxLevel(s, t, t + 0.025);
    const float between = maxLevel(s, t + 0.2, t + 0.37);
    onBeat.push_back(on);
    if (on > 1.6f * between) ++clear;
  }
  EXPECT_EQ(beats, 32);
  EXPECT_GE(clear, beats - 1) << "beats whose kick stands out of the mix";
  std::sort(onBeat.begin(), onBeat.end());
  const float median = onBeat[onBeat.size() / 2];
  EXPECT_GT(median, 0.7f);
  EXPECT_LT(maxLevel(s, 0.0, music::kBuildStart - 0.5), 0.5f * median);
  // The build's first half has bass and pads but no kick yet.
  EXPECT_LT(maxLevel(s, music::kBuildStart, music::kKickStart - 0.05), 0.5f * median);
}

// The loudest moment of each beat period in the sections with a kick lies at the beat.
TEST(moontide, LevelPeaksFallOnTheBeat) {
  const music::Stereo& s = piece();
  const std::vector<std::pair<double, double>> withKick = {
      {music::kKickStart, music::kBreakdownStart}, {69.2, music::kOutroDrumsEnd}};
  int beats = 0, onTime = 0;
  for (const auto& [from, to] : withKick) {
    for (double t = from; t + music::kBeat <= to + 1e-9; t += music::kBeat, ++beats) {
      double best = t;
      float bestLevel = -1.0f;
      for (double u = t - 0.1; u < t + 0.3; u += 0.0025) {
        const float l = levelAt(s, u);
        if (l > bestLevel) {
          bestLevel = l;
          best = u;
        }
      }
      if (std::fabs(best - t) <= 0.03) ++onTime;
    }
  }
  EXPECT_GE(onTime, beats * 95 / 100) << onTime << " of " << beats;
}

TEST(moontide, EverySectionSoundsAndTheEndIsSilent) {
  const music::Stereo& s = piece();
  auto rms = [&](double t0, double t1) {
    double sum = 0.0;
    const size_t a = music::toFrame(t0), b = music::toFrame(t1);
    for (size_t f = a; f < b; ++f) sum += s.l[f] * s.l[f] + s.r[f] * s.r[f];
    return std::sqrt(sum / (2.0 * static_cast<double>(b - a)));
  };
  const double sections[] = {0.0, 12.8, 25.6, 38.4, 51.2, 64.0, 70.8, 80.4};
  for (size_t i = 0; i + 1 < std::size(sections); ++i) {
    EXPECT_GT(rms(sections[i], sections[i + 1]), 0.02) << "section from " << sections[i];
  }
  // The drop and the peak carry the most energy; the breakdown and the intro less.
  EXPECT_GT(rms(25.6, 38.4), 2.0 * rms(0.0, 12.8));
  EXPECT_GT(rms(51.2, 64.0), 1.5 * rms(64.0, 70.8));
  EXPECT_LT(maxLevel(s, 85.0, 86.0), 0.001f);
  EXPECT_LT(rms(85.0, 86.0), 1e-4);
}

// Two renders of the same score are identical to the last bit.
TEST(moontide, RenderingIsDeterministic) {
  music::Score score = music::moontideScore();
  // A few seconds around the drop exercise every drum, the bass, the lead and the riser.
  auto window = [](auto& v) {
    std::erase_if(v, [](const auto& e) { return e.t < 22.0 || e.t > 27.0; });
    for (auto& e : v) e.t -= 22.0;
  };
  window(score.kick), window(score.snare), window(score.hatClosed), window(score.crash);
  window(score.sweeps), window(score.bass), window(score.lead), window(score.pads);
  window(score.arp);
  score.clap.clear(), score.hatOpen.clear(), score.impact.clear(), score.eerie.clear();
  const music::Stereo a = music::mixScore(score, 5.0);
  const music::Stereo b = music::mixScore(score, 5.0);
  EXPECT_EQ(a.l, b.l);
  EXPECT_EQ(a.r, b.r);
  EXPECT_GT(*std::max_element(a.l.begin(), a.l.end()), 0.1f);
}

}  // namespace
