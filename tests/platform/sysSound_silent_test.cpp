// Without the music file, or without anything decodable, the demo runs silent.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio_mp3.h"
#include "platform/sysSound.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh folder (the content path is relative) with SDL's dummy
// audio driver, which beats whatever the environment asks for.
class sysSoundSilent : public ::testing::Test {
protected:
  // The working folder belongs to the whole process, so the old one is saved before the change.
  // Process id and test name keep tests running side by side apart, and remove_all clears what an
  // earlier run with the same name may have left.
  void SetUp() override {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    m_old = fs::current_path();
    m_dir = fs::temp_directory_path() /
            ("vortex_sound_" + std::to_string(::getpid()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    fs::current_path(m_dir);
  }
  void TearDown() override {
    // Leaves the folder before deleting it, so the process is never left in a folder that no
    // longer exists.
    fs::current_path(m_old);
    fs::remove_all(m_dir);
  }
  fs::path m_old, m_dir;
};

TEST_F(sysSoundSilent, MissingFileStillStartsAndThePeakStaysZero) {
  sysSound sound;
  EXPECT_TRUE(sound.Create());
  EXPECT_EQ(sound.m_hStream, 0u);
  sound.Play();
  // Twenty rounds of 5 ms give about 100 ms in which a wrongly started stream could raise the
  // peak.
  for (int frame = 0; frame < 20; ++frame) {
    sound.Update();
    EXPECT_EQ(sound.m_fPeak, 0.0f) << "frame " << frame;
    SDL_Delay(5);
  }
  sound.Free();
  // Free may be repeated, and Update still works afterwards.
  sound.Free();
  sound.Update();
  EXPECT_EQ(sound.m_fPeak, 0.0f);
}

TEST_F(sysSoundSilent, AFileThatIsNotMusicIsTreatedLikeAMissingOne) {
  fs::create_directories("vortex_data");
  // An MP3 frame starts with a 0xFF byte, which a run of 'x' does not contain, so there is nothing
  // to decode.
  std::ofstream("vortex_data/moontide.mp3", std::ios::binary) << std::string(5000, 'x');
  sysSound sound;
  EXPECT_TRUE(sound.Create());
  EXPECT_EQ(sound.m_hStream, 0u);
  sound.Play();
  sound.Update();
  EXPECT_EQ(sound.m_fPeak, 0.0f);

  audioPcm pcm;
  std::string error;
  // The decoder itself reports the reason that Create passes over. The second call reuses error,
  // which must then name the new file.
  EXPECT_FALSE(audioDecodeMp3("vortex_data/moontide.mp3", pcm, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(pcm.Frames(), 0u);
  EXPECT_FALSE(audioDecodeMp3("vortex_data/none.mp3", pcm, error));
  EXPECT_NE(error.find("none.mp3"), std::string::npos) << error;
}

TEST(sysSoundNoDevice, NeverCreatedObjectIsSilentAndFreesCleanly) {
  sysSound sound;
  sound.Update();
  EXPECT_EQ(sound.m_fPeak, 0.0f);
  sound.Play();
  sound.Free();
}

}  // namespace
