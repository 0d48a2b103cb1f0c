#pragma once
// Whole-file MP3 decoding, for tools that need the samples rather than the device (the
// capture tool feeds the level from them).
#include <string>

#include "platform/audio_pcm.h"

// The rate and layout every decode produces: that of the output device.
inline constexpr int kAudioRate = 44100;
inline constexpr int kAudioChannels = 2;

// Decodes the MP3 file at `utf8Path` into interleaved float stereo at 44.1 kHz (mono is
// duplicated). Encoder delay and padding are removed when the file says how much there
// is. Returns false with a message in `error` when the file cannot be opened or holds no
// audio; `out` is then empty.
bool audioDecodeMp3(const std::string& utf8Path, audioPcm& out, std::string& error);
