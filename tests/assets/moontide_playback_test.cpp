// The sound object playing an MP3 made by our encoder, through SDL's dummy output, and
// the offline path that feeds it decoded samples instead.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/music/music_mp3.h"
#include "platform/audio_mp3.h"
#include "platform/sysSound.h"
#include "tests/assets/music_clip.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a private folder holding a freshly encoded three-second clip, and makes it the
// working directory so that the relative path vortex_data/moontide.mp3 resolves there. One test
// plays the clip in real time, one runs with no usable audio driver, and one decodes the file and
// feeds windows of it by hand. All of them read the level from m_fPeak after calling Update.
class moontidePlayback : public ::testing::Test {
protected:
  void SetUp() override {
    // Override priority wins even over an SDL_AUDIODRIVER environment variable, so no real device
    // is opened.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    m_old = fs::current_path();
    // Process id and test name keep tests running in parallel out of each other's folders.
    m_dir = fs::temp_directory_path() /
            ("vortex_play_" + std::to_string(::getpid()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "vortex_data");
    fs::current_path(m_dir);
    std::vector<uint8_t> mp3;
    std::string error;
    m_clip = musicTest::kickClip(3.0);
    ASSERT_TRUE(music::encodeMp3(m_clip, {}, mp3, error)) << error;
    ASSERT_TRUE(music::writeFileAtomically("vortex_data/moontide.mp3", mp3, error)) << error;
  }
  void TearDown() override {
    // Step out first, or the process would be left in a deleted working directory.
    fs::current_path(m_old);
    fs::remove_all(m_dir);
  }
  fs::path m_old, m_dir;
  music::Stereo m_clip;
};

TEST_F(moontidePlayback, PlayingTheStreamRaisesThePeak) {
  sysSound sound;
  ASSERT_TRUE(sound.Create());
  ASSERT_NE(sound.m_hStream, 0u) << "the dummy device should open and the file load";
  sound.Update();
  EXPECT_EQ(sound.m_fPeak, 0.0f) << "nothing plays before Play";
  sound.Play();
  float loudest = 0.0f;
  // Waits at most about 2 s, inside the 3 s clip, and stops at the first loud reading.
  for (int frame = 0; frame < 200 && loudest < 0.3f; ++frame) {
    SDL_Delay(10);
    sound.Update();
    loudest = std::max(loudest, sound.m_fPeak);
  }
  EXPECT_GE(loudest, 0.3f);
  sound.Free();
  EXPECT_EQ(sound.m_hStream, 0u);
}

TEST_F(moontidePlayback, WithoutADeviceTheFileIsIgnoredAndThePeakStaysZero) {
  // Replaces the dummy driver chosen in SetUp; Create must still succeed, just without a stream.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "vortex_no_such_driver", SDL_HINT_OVERRIDE);
  sysSound sound;
  EXPECT_TRUE(sound.Create());
  EXPECT_EQ(sound.m_hStream, 0u);
  sound.Play();
  for (int frame = 0; frame < 10; ++frame) {
    SDL_Delay(10);
    sound.Update();
    EXPECT_EQ(sound.m_fPeak, 0.0f);
  }
}

TEST_F(moontidePlayback, FeedingDecodedWindowsFollowsTheKicks) {
  audioPcm pcm;
  std::string error;
  ASSERT_TRUE(audioDecodeMp3("vortex_data/moontide.mp3", pcm, error)) << error;
  sysSound sound;
  std::vector<float> block(sysSound::kSampleCount);
  // Kicks at 0.1 s + n * 0.4 s: just after one the level is high, just before the next
  // it has decayed.
  for (int n = 0; n < 6; ++n) {
    // For n = 5 the kick is at 2100 ms and the quiet window ends at 2490 ms, just before the
    // clip's next kick at 2500 ms.
    const int kickMs = 100 + 400 * n;
    audioWindowEndingAt(pcm, kickMs + 12, block.data(), block.size());
    sound.Feed(block.data(), block.size());
    sound.Update();
    // Copied because the next Update replaces m_fPeak.
    const float on = sound.m_fPeak;
    audioWindowEndingAt(pcm, kickMs + 390, block.data(), block.size());
    sound.Feed(block.data(), block.size());
    sound.Update();
    EXPECT_GT(on, 0.5f) << "kick " << n;
    EXPECT_GT(on, 2.0f * sound.m_fPeak) << "kick " << n;
  }
}

}  // namespace
