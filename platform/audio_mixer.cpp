#include "platform/audio_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace {

// The post-mix tap. SDL2_mixer has one global mixer, so the tap is global too; the
// callback runs on SDL's audio thread, hence the lock (held only for a copy).
struct Tap {
  std::mutex lock;
  std::array<float, audioMixer::kTapSamples> samples{};
};
Tap g_tap;

void SDLCALL TapCallback(void*, Uint8* stream, int len) {
  if (!stream || len <= 0) return;
  const size_t count = static_cast<size_t>(len) / sizeof(float);
  const size_t keep = audioMixer::kTapSamples;
  std::lock_guard<std::mutex> guard(g_tap.lock);
  float* dst = g_tap.samples.data();
  if (count >= keep) {
    std::memcpy(dst, stream + (count - keep) * sizeof(float), keep * sizeof(float));
  } else {
    // A short block: slide the older samples down and append.
    std::memmove(dst, dst + count, (keep - count) * sizeof(float));
    std::memcpy(dst + (keep - count), stream, count * sizeof(float));
  }
}

// Small blocks keep the tap close to what is audible (1024 frames are 23 ms).
constexpr int kChunkFrames = 1024;

}  // namespace

bool audioMixer::Open(int rate) {
  if (m_bOpen) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  Mix_Init(MIX_INIT_MP3);
  // allowed_changes 0: SDL converts to whatever the device takes, so the mix and the
  // tap are always float stereo at `rate`.
  if (Mix_OpenAudioDevice(rate, AUDIO_F32SYS, 2, kChunkFrames, nullptr, 0) != 0) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(g_tap.lock);
    g_tap.samples.fill(0.0f);
  }
  Mix_SetPostMix(TapCallback, nullptr);
  m_bOpen = true;
  return true;
}

void audioMixer::Close() {
  if (m_pMusic) {
    Mix_HaltMusic();
    Mix_FreeMusic(m_pMusic);
    m_pMusic = nullptr;
  }
  if (!m_bOpen) return;
  Mix_SetPostMix(nullptr, nullptr);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  m_bOpen = false;
}

bool audioMixer::LoadMusic(const std::string& utf8Path) {
  if (!m_bOpen || m_pMusic) return false;
  m_pMusic = Mix_LoadMUS(utf8Path.c_str());
  return m_pMusic != nullptr;
}

void audioMixer::PlayMusic() {
  if (m_pMusic) Mix_PlayMusic(m_pMusic, 0);
}

void audioMixer::LatestSamples(float* pOut) const {
  std::lock_guard<std::mutex> guard(g_tap.lock);
  std::copy(g_tap.samples.begin(), g_tap.samples.end(), pOut);
}
