/*
 * Feeds the score to the mixer for the samples, and writes the MP3 file only once encoding them
 * has succeeded.
 */
#include "assets/music/moontide.h"

#include "assets/music/music_score.h"

namespace music {

Stereo renderMoontide(MixStats* stats) { return mixScore(moontideScore(), kPieceSeconds, stats); }

bool writeMoontideMp3(const std::string& path, std::string& error, const Mp3Settings& settings) {
  std::vector<uint8_t> bytes;
  if (!encodeMp3(renderMoontide(), settings, bytes, error)) return false;
  return writeFileAtomically(path, bytes, error);
}

}  // namespace music
