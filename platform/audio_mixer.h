#pragma once
// The audio back end over SDL2_mixer: one output device in 32-bit float, one music
// stream, and a tap after the final mix that keeps the most recent samples sent to the
// device. The mixer plays on SDL's audio thread; every function here is called from the
// main thread.
#include <cstddef>
#include <string>

struct _Mix_Music;

class audioMixer {
public:
  // How many interleaved samples the tap keeps.
  static constexpr size_t kTapSamples = 512;

  audioMixer() = default;
  audioMixer(const audioMixer&) = delete;
  audioMixer& operator=(const audioMixer&) = delete;
  ~audioMixer() { Close(); }

  // Opens the default output at `rate` Hz, stereo float. False when there is no usable
  // device (the caller then stays silent). Only one mixer can be open per process.
  bool Open(int rate);
  // Stops playback, frees the stream and closes the device; safe to call again.
  void Close();
  bool IsOpen() const { return m_bOpen; }

  // Loads the music file at `utf8Path`; false when the device is closed or the file
  // cannot be read as music.
  bool LoadMusic(const std::string& utf8Path);
  // Starts the loaded music once, from its beginning; no effect without music.
  void PlayMusic();

  // Copies the most recent kTapSamples interleaved samples of the final mix into pOut
  // (oldest first). Before anything has been mixed they are 0.
  void LatestSamples(float* pOut) const;

private:
  bool m_bOpen = false;
  _Mix_Music* m_pMusic = nullptr;
};
