// The encoder's output: constant-bit-rate MPEG-1 Layer III frames at 44.1 kHz that
// decode back to the same samples and the same length.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/music/moontide.h"
#include "assets/music/music_score.h"
#include "platform/audio_mp3.h"
#include "tests/assets/music_clip.h"

namespace {

namespace fs = std::filesystem;

struct FrameHeader {
  int kbps = 0;
  int rate = 0;
  bool stereo = false;
  size_t bytes = 0;
};

// Reads an MPEG-1 Layer III frame header at p; false if there is none.
bool readHeader(const uint8_t* p, size_t avail, FrameHeader& h) {
  static const int kKbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int kRate[4] = {44100, 48000, 32000, 0};
  if (avail < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  if (((p[1] >> 3) & 3) != 3 || ((p[1] >> 1) & 3) != 1) return false;  // MPEG-1, Layer III
  h.kbps = kKbps[p[2] >> 4];
  h.rate = kRate[(p[2] >> 2) & 3];
  if (h.kbps == 0 || h.rate == 0) return false;
  h.stereo = (p[3] >> 6) != 3;
  h.bytes = static_cast<size_t>(144000 * h.kbps / h.rate + ((p[2] >> 1) & 1));
  return true;
}

TEST(moontideMp3, ConstantBitRateFramesThatDecodeToTheSameSamples) {
  const music::Stereo clip = musicTest::kickClip(2.0);
  std::vector<uint8_t> mp3;
  std::string error;
  ASSERT_TRUE(music::encodeMp3(clip, {}, mp3, error)) << error;

  // Walk every frame: all the same format, nothing between or after them.
  size_t at = 0, frames = 0;
  FrameHeader first;
  while (at < mp3.size()) {
    FrameHeader h;
    ASSERT_TRUE(readHeader(mp3.data() + at, mp3.size() - at, h)) << "frame " << frames << " at " << at;
    if (frames == 0) first = h;
    EXPECT_EQ(h.kbps, first.kbps) << "frame " << frames;
    at += h.bytes;
    ++frames;
  }
  EXPECT_EQ(at, mp3.size());
  EXPECT_GE(first.kbps, 192);
  EXPECT_EQ(first.rate, 44100);
  EXPECT_TRUE(first.stereo);
  // The first frame is the encoder's Info tag (after 4 header and 32 side-info bytes),
  // which tells decoders the exact length.
  ASSERT_GT(mp3.size(), 40u);
  EXPECT_EQ(std::string(mp3.begin() + 36, mp3.begin() + 40), "Info");

  const fs::path file = fs::temp_directory_path() /
                        ("vortex_mp3_" + std::to_string(::getpid()) + ".mp3");
  ASSERT_TRUE(music::writeFileAtomically(file.string(), mp3, error)) << error;
  audioPcm pcm;
  const bool decoded = audioDecodeMp3(file.string(), pcm, error);
  fs::remove(file);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(pcm.iRate, 44100);
  EXPECT_EQ(pcm.iChannels, 2);
  EXPECT_EQ(pcm.Frames(), clip.frames());
  ASSERT_GE(pcm.Frames(), clip.frames());

  // Same waveform, sample aligned: the delay and padding were removed exactly.
  double dot = 0.0, a2 = 0.0, b2 = 0.0;
  for (size_t f = 0; f < clip.frames(); ++f) {
    const double a = clip.l[f], b = pcm.samples[2 * f];
    dot += a * b;
    a2 += a * a;
    b2 += b * b;
  }
  EXPECT_GT(dot / std::sqrt(a2 * b2), 0.98);
  // The limiter's margin covers the codec's overshoot: decoded, it is still -1 dBFS.
  float peak = 0.0f;
  for (float v : pcm.samples) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.7f);
  EXPECT_LE(peak, music::kFileCeiling);
}

TEST(moontideMp3, FailedWriteLeavesNothingBehind) {
  const fs::path dir = fs::temp_directory_path() / "vortex_no_such_dir_for_mp3";
  fs::remove_all(dir);
  std::string error;
  EXPECT_FALSE(music::writeFileAtomically((dir / "x.mp3").string(), {1, 2, 3}, error));
  EXPECT_NE(error.find("x.mp3"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
