// The file the build wrote into vortex_data/: it decodes to the whole piece, under the
// ceiling, with the kick on the drop's beats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/music/moontide.h"
#include "assets/music/music_score.h"
#include "platform/audio_mp3.h"

namespace {

TEST(moontideFile, TheBuiltSoundtrackDecodesToTheWholePiece) {
  const std::string path = std::string(VORTEX_BINARY_DIR) + "/vortex_data/" + music::kMoontideFileName;
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " (built by the assets_soundtrack target)";
  // 256 kbit/s for 86 s, plus the Info frame and the encoder's delay and padding (a few
  // frames of 836 bytes).
  EXPECT_NEAR(static_cast<double>(std::filesystem::file_size(path)), 86.0 * 256000 / 8, 5000.0);

  audioPcm pcm;
  std::string error;
  ASSERT_TRUE(audioDecodeMp3(path, pcm, error)) << error;
  EXPECT_EQ(pcm.Frames(), static_cast<size_t>(86 * 44100));
  float peak = 0.0f;
  for (float v : pcm.samples) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, music::kFileCeiling);

  // The first kick of the drop, as the visuals read it: the 512 samples just after.
  std::vector<float> block(512);
  audioWindowEndingAt(pcm, static_cast<int64_t>(music::kDropStart * 1000) + 12, block.data(), block.size());
  EXPECT_GT(audioPeak(block.data(), block.size()), 0.6f);
  audioWindowEndingAt(pcm, 85900, block.data(), block.size());
  EXPECT_LT(audioPeak(block.data(), block.size()), 0.001f);
}

}  // namespace
