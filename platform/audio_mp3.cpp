#include "platform/audio_mp3.h"

#include <mpg123.h>

#include <cstring>
#include <memory>

namespace {

// An hour of audio: far beyond the soundtrack, and a bound on what a damaged or hostile
// file can make us allocate.
constexpr size_t kMaxFrames = static_cast<size_t>(kAudioRate) * 3600;

struct HandleDeleter {
  void operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
  }
};

}  // namespace

bool audioDecodeMp3(const std::string& utf8Path, audioPcm& out, std::string& error) {
  out = audioPcm{};
  int err = MPG123_OK;
  std::unique_ptr<mpg123_handle, HandleDeleter> h(mpg123_new(nullptr, &err));
  if (!h) {
    error = std::string("the MP3 decoder could not be created: ") + mpg123_plain_strerror(err);
    return false;
  }
  // Quiet: a bad file is reported through our error, not on stderr. Gapless: the
  // encoder's Info tag says how many priming and padding samples to drop.
  mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
  mpg123_format_none(h.get());
  if (mpg123_format(h.get(), kAudioRate, MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK) {
    error = std::string("the MP3 decoder cannot produce float samples: ") + mpg123_strerror(h.get());
    return false;
  }
  if (mpg123_open(h.get(), utf8Path.c_str()) != MPG123_OK) {
    error = "cannot open \"" + utf8Path + "\": " + mpg123_strerror(h.get());
    return false;
  }

  std::vector<float> samples;
  std::vector<unsigned char> buf(64 * 1024);
  for (;;) {
    size_t done = 0;
    const int rc = mpg123_read(h.get(), buf.data(), buf.size(), &done);
    const size_t floats = done / sizeof(float);
    if (floats > 0) {
      const size_t at = samples.size();
      samples.resize(at + floats);
      std::memcpy(samples.data() + at, buf.data(), floats * sizeof(float));
    }
    if (samples.size() > kMaxFrames * kAudioChannels) {
      error = "\"" + utf8Path + "\" is longer than the decoder accepts";
      return false;
    }
    if (rc == MPG123_DONE) break;
    if (rc == MPG123_NEW_FORMAT || rc == MPG123_OK) continue;
    error = "cannot decode \"" + utf8Path + "\": " + mpg123_strerror(h.get());
    return false;
  }
  if (samples.empty()) {
    error = "\"" + utf8Path + "\" holds no MP3 audio";
    return false;
  }
  // A stream cut inside a frame leaves a dangling half frame: drop it.
  samples.resize(samples.size() - samples.size() % kAudioChannels);
  out.iRate = kAudioRate;
  out.iChannels = kAudioChannels;
  out.samples = std::move(samples);
  return true;
}
