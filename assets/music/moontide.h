#pragma once
// The soundtrack "moontide": 86 seconds at 150 beats per minute, synthesised from the
// score by the instruments and the mix of this folder. The same build gives the same
// samples every time (fixed seeds, one thread).
#include <string>

#include "assets/music/music_dsp.h"
#include "assets/music/music_mix.h"
#include "assets/music/music_mp3.h"

namespace music {

// The file name the demo opens.
inline constexpr const char* kMoontideFileName = "moontide.mp3";

// Renders the whole piece: 86 s, 44.1 kHz stereo, peaks at most kCeiling.
Stereo renderMoontide(MixStats* stats = nullptr);

// Renders and encodes the piece and writes it to `path`. Returns false with a message in
// `error` on failure; an existing file at `path` is then left as it was.
bool writeMoontideMp3(const std::string& path, std::string& error,
                      const Mp3Settings& settings = {});

}  // namespace music
