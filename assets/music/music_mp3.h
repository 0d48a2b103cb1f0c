#pragma once
// MP3 encoding of the rendered piece through libmp3lame.
#include <cstdint>
#include <string>
#include <vector>

#include "assets/music/music_dsp.h"

namespace music {

struct Mp3Settings {
  int kbps = 256;    // constant bit rate
  int quality = 2;   // the encoder's search effort: 0 best .. 9 fastest
};

// Encodes 44.1 kHz stereo samples (full scale +-1) as a constant-bit-rate MPEG-1 Layer III
// stream. The first frame is the encoder's Info tag, which carries the exact start delay
// and padding so that gapless decoders return exactly pcm.frames() frames. No ID3 tags.
// Returns false with a message in `error` when the encoder refuses.
bool encodeMp3(const Stereo& pcm, const Mp3Settings& settings, std::vector<uint8_t>& out,
               std::string& error);

// Writes `bytes` to `path` through a temporary file in the same folder and a rename, so
// a failed write never leaves a truncated file behind.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error);

}  // namespace music
