// The level rule and the sample windows that the capture tool feeds.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio_pcm.h"
#include "platform/sysSound.h"

namespace {

struct PeakCase {
  const char* name;
  std::vector<float> block;
  float peak;
};

TEST(sysSoundLevel, PeakIsTheLargestSampleAndNeverNegative) {
  const std::vector<PeakCase> cases = {
      {"all negative", {-0.1f, -0.9f, -0.3f}, 0.0f},
      {"mixed signs", {0.25f, -0.9f, 0.5f}, 0.5f},
      {"silence", {0.0f, 0.0f}, 0.0f},
      {"empty", {}, 0.0f},
      {"maximum last", {0.1f, 0.2f, 0.3f, 0.95f}, 0.95f},
      {"maximum first", {0.7f, 0.2f, -1.0f}, 0.7f},
  };
  for (const PeakCase& c : cases) {
    EXPECT_FLOAT_EQ(audioPeak(c.block.data(), c.block.size()), c.peak) << c.name;
    // The same rule through the sound object's fed path, padded to a full block.
    sysSound sound;
    sound.Feed(c.block.data(), c.block.size());
    EXPECT_FLOAT_EQ(sound.m_fPeak, c.peak) << c.name;
    sound.Update();
    EXPECT_FLOAT_EQ(sound.m_fPeak, c.peak) << c.name << " after Update";
  }
}

TEST(sysSoundLevel, FeedTakesAtMostOneBlockAndUpdateKeepsIt) {
  std::vector<float> big(2 * sysSound::kSampleCount, 0.1f);
  big[sysSound::kSampleCount + 3] = 0.9f;  // beyond the first block: must be ignored
  sysSound sound;
  sound.Feed(big.data(), big.size());
  EXPECT_FLOAT_EQ(sound.m_fPeak, 0.1f);
  sound.Feed(nullptr, 100);
  EXPECT_FLOAT_EQ(sound.m_fPeak, 0.0f);
}

TEST(sysSoundLevel, WindowEndsAtTheGivenTime) {
  // One second of stereo at 1 kHz whose samples count up, so positions are visible.
  audioPcm pcm;
  pcm.iRate = 1000;
  pcm.iChannels = 2;
  for (int i = 0; i < 2000; ++i) pcm.samples.push_back(static_cast<float>(i + 1));

  float w[8];
  audioWindowEndingAt(pcm, 500, w, 8);  // frames 496..499
  for (int i = 0; i < 8; ++i) EXPECT_EQ(w[i], static_cast<float>(992 + i + 1)) << i;

  audioWindowEndingAt(pcm, 2, w, 8);  // starts before the stream: leading silence
  const float early[8] = {0, 0, 0, 0, 1, 2, 3, 4};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(w[i], early[i]) << i;

  audioWindowEndingAt(pcm, 1002, w, 8);  // runs past the end: trailing silence
  const float late[8] = {1997, 1998, 1999, 2000, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(w[i], late[i]) << i;

  audioWindowEndingAt(pcm, INT64_MIN, w, 8);
  for (float v : w) EXPECT_EQ(v, 0.0f);
  audioWindowEndingAt(audioPcm{}, 100, w, 8);
  for (float v : w) EXPECT_EQ(v, 0.0f);
}

}  // namespace
