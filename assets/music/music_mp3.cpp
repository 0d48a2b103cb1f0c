/*
 * Encodes float samples to MP3 in memory with LAME and, as a separate step, puts bytes on disk.
 * The encoder must be configured, initialised, fed, flushed and only then asked for its tag frame.
 * Both functions report failure by returning false with `error` filled in.
 */
#include "assets/music/music_mp3.h"

#include <lame/lame.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace music {

namespace {

struct LameDeleter {
  void operator()(lame_global_flags* gf) const { lame_close(gf); }
};

}  // namespace

// After a failure `out` may hold part of a stream, so use it only when this returns true.
bool encodeMp3(const Stereo& pcm, const Mp3Settings& settings, std::vector<uint8_t>& out,
               std::string& error) {
  out.clear();
  // Ownership here closes the encoder on every return path.
  std::unique_ptr<lame_global_flags, LameDeleter> gf(lame_init());
  if (!gf) {
    error = "the MP3 encoder could not be created";
    return false;
  }
  lame_set_in_samplerate(gf.get(), kSampleRate);
  lame_set_out_samplerate(gf.get(), kSampleRate);
  lame_set_num_channels(gf.get(), 2);
  lame_set_mode(gf.get(), JOINT_STEREO);
  lame_set_VBR(gf.get(), vbr_off);
  lame_set_brate(gf.get(), settings.kbps);
  lame_set_quality(gf.get(), settings.quality);
  // An automatic ID3v2 tag would come first in `out`, and the Info tag copied to the start below
  // would overwrite it.
  lame_set_write_id3tag_automatic(gf.get(), 0);
  lame_set_bWriteVbrTag(gf.get(), 1);
  // Applies the settings above, so it must follow them and precede the first encode call.
  if (lame_init_params(gf.get()) < 0) {
    error = "the MP3 encoder rejected its settings (" + std::to_string(settings.kbps) + " kbit/s)";
    return false;
  }

  constexpr size_t kChunk = 8192;
  // The encoder's documented worst case for one call: 1.25 x samples + 7200 bytes.
  std::vector<unsigned char> buf(kChunk * 5 / 4 + 7200);
  const size_t n = pcm.frames();
  // The last chunk may be shorter; with no frames the loop is skipped and only the flush runs.
  for (size_t f = 0; f < n; f += kChunk) {
    const int count = static_cast<int>(std::min(kChunk, n - f));
    const int got = lame_encode_buffer_ieee_float(gf.get(), pcm.l.data() + f, pcm.r.data() + f,
                                                  count, buf.data(), static_cast<int>(buf.size()));
    // Zero is normal, as LAME holds samples back until it can complete a frame; only negative
    // values are errors.
    if (got < 0) {
      error = "the MP3 encoder failed (code " + std::to_string(got) + ")";
      return false;
    }
    out.insert(out.end(), buf.begin(), buf.begin() + got);
  }
  const int tail = lame_encode_flush(gf.get(), buf.data(), static_cast<int>(buf.size()));
  if (tail < 0) {
    error = "the MP3 encoder failed to flush (code " + std::to_string(tail) + ")";
    return false;
  }
  out.insert(out.end(), buf.begin(), buf.begin() + tail);

  // The encoder reserved the first frame for the Info tag; fill it in now that the
  // length and padding are known.
  const size_t tagSize = lame_get_lametag_frame(gf.get(), buf.data(), buf.size());
  // LAME returns the size it needs when the buffer is too small, so a larger value means nothing
  // was written.
  if (tagSize > buf.size() || tagSize > out.size()) {
    error = "the MP3 encoder's Info tag does not fit its frame";
    return false;
  }
  // Overwrites the reserved bytes in place, so the stream keeps its length.
  std::copy_n(buf.begin(), tagSize, out.begin());
  return true;
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error) {
  const std::string temporary = path + ".part";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    error = "cannot create \"" + temporary + "\": " + std::strerror(errno);
    return false;
  }
  const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Closing flushes buffered data, so a full disk may show up only here; it runs even after a
  // short write.
  const bool closed = std::fclose(file) == 0;
  std::error_code ec;
  if (written != bytes.size() || !closed) {
    error = "cannot write \"" + temporary + "\"";
    std::filesystem::remove(temporary, ec);
    return false;
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    // The message is built before the removal below reuses `ec`.
    error = "cannot rename \"" + temporary + "\" to \"" + path + "\": " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace music
