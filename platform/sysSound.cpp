/*
 * Loads the music into a mixer, starts it, and reduces blocks of samples to a peak level. Create
 * must come before Play, which does nothing until a stream is loaded. Update pulls a block from
 * the open mixer and measures it, or measures the held block again once Feed has been used.
 */
#include "platform/sysSound.h"

#include <algorithm>
#include <string>

#include "content/sysContentPath.h"
#include "core/sysString.h"
#include "platform/audio_mixer.h"
#include "platform/audio_mp3.h"
#include "platform/audio_pcm.h"

sysSound* g_pSound = nullptr;

namespace {
constexpr const wchar_t* kMusicFile = L"moontide.mp3";
}

bool sysSound::Create() {
  Free();
  const std::wstring path = sysContentPath() + kMusicFile;
  m_pMixer = new audioMixer;
  // Either step may fail (no device, no file, not an MP3): the demo then runs silent.
  if (m_pMixer->Open(kAudioRate) && m_pMixer->LoadMusic(sysWideToUtf8(path))) m_hStream = 1;
  return true;
}

void sysSound::Play() {
  if (m_hStream != 0 && m_pMixer) m_pMixer->PlayMusic();
}

void sysSound::Update() {
  if (!m_bFed && m_pMixer && m_pMixer->IsOpen()) m_pMixer->LatestSamples(m_fSamples);
  m_fPeak = audioPeak(m_fSamples, kSampleCount);
}

void sysSound::Free() {
  if (m_pMixer) {
    m_pMixer->Close();
    delete m_pMixer;
    m_pMixer = nullptr;
  }
  m_hStream = 0;
}

void sysSound::Feed(const float* pSamples, size_t count) {
  const size_t n = pSamples ? std::min(count, static_cast<size_t>(kSampleCount)) : 0;
  std::copy_n(pSamples, n, m_fSamples);
  // Zeroing the tail keeps an earlier block from raising the peak: 100 samples leave 412 zeros, a
  // null pointer 512.
  std::fill(m_fSamples + n, m_fSamples + kSampleCount, 0.0f);
  m_bFed = true;
  m_fPeak = audioPeak(m_fSamples, kSampleCount);
}
