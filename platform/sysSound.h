#pragma once
// The soundtrack player and the level that the audio-reactive visuals read. It plays
// "moontide.mp3" from the content folder and, once per frame, reduces the latest block
// of mixed samples to one number, m_fPeak. Without a sound device or without the file
// it stays silent and the peak stays 0; nothing about audio is ever reported as an error.
#include <cstddef>
#include <cstdint>

class audioMixer;

class sysSound {
public:
  // Interleaved float samples per block (2048 bytes).
  static constexpr int kSampleCount = 512;

  sysSound() = default;
  sysSound(const sysSound&) = delete;
  sysSound& operator=(const sysSound&) = delete;
  ~sysSound() { Free(); }

  // Opens the default output device (44.1 kHz) and the music stream from the content
  // folder. Returns true in every case, also when the device or the file fails
  // (m_hStream then stays 0).
  bool Create();
  // Starts the music from its beginning; without a stream nothing happens.
  void Play();
  // Once per frame: takes the latest kSampleCount samples of the output (or the block
  // last given to Feed) into m_fSamples and sets m_fPeak to their largest value, at
  // least 0.
  void Update();
  // Stops the music and closes the device; safe to call again or without Create.
  void Free();

  // For offline rendering: makes `pSamples` (up to kSampleCount interleaved samples;
  // the rest of the block reads 0) the current block and sets m_fPeak from it. From
  // then on Update no longer reads the device, so a capture loop feeds each frame's
  // block instead.
  void Feed(const float* pSamples, size_t count);

  uint32_t m_hStream = 0;               // 1 while a music stream is loaded, else 0
  float m_fSamples[kSampleCount] = {};  // the last block, channels interleaved
  float m_fPeak = 0.0f;                 // largest sample of the last block, >= 0

private:
  audioMixer* m_pMixer = nullptr;
  bool m_bFed = false;
};

// The one sound object, created and owned by the demo sequence; null until then.
extern sysSound* g_pSound;
