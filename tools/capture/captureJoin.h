#pragma once
// Video parts and their join. A part file records its place in the capture (which part of
// how many, its frames and the whole range's, frame rate, size, codec) in a metadata tag;
// the join reads the records, refuses parts that do not make up one whole range exactly
// once, and concatenates them without re-encoding, each part exactly its frames long, with
// the soundtrack muxed once.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/capture/captureCodec.h"
#include "tools/capture/captureOptions.h"

// The metadata key of a part's record.
inline constexpr const char* kCapturePartTag = "vortex_part";

struct capturePartPlace {
  int iPart = 0, iCount = 0;                 // part K of N, from 1
  int64_t llFirst = 0, llEnd = 0;            // its frames [first, end) of the run
  int64_t llRangeFirst = 0, llRangeEnd = 0;  // the whole range's
  int iFps = 0, iWidth = 0, iHeight = 0;
  captureCodec eCodec = captureCodec::H264;
};

// "part=2/3 frames=52-104 range=50-260 fps=5 size=64x36 codec=h264", and back; none for
// any text that is not such a record.
std::string FormatCapturePartPlace(const capturePartPlace& place);
std::optional<capturePartPlace> ParseCapturePartPlace(std::string_view text);

// Writes ffmpeg's concat list of `files` (absolute paths), each lasting exactly its number
// of frames at fps. False when the list cannot be written.
bool WriteCaptureJoinList(const std::filesystem::path& list, const std::vector<std::filesystem::path>& files,
                          const std::vector<int64_t>& frames, int iFps);

// ffmpeg's arguments that join the parts of `list` into `out` without re-encoding the
// picture, llFrames frames in all, with the soundtrack from the first frame's time
// (dStartSeconds) encoded once to suit the codec and the container.
std::vector<std::string> CaptureJoinArguments(const std::filesystem::path& ffmpeg, const std::filesystem::path& list,
                                              const std::filesystem::path& audio, double dStartSeconds,
                                              int64_t llFrames, int iFps, captureCodec eCodec,
                                              const std::filesystem::path& out);

// --join: reads, checks and joins options.joinParts into options.strOut. Messages go to
// stderr; returns the program's exit code.
int RunCaptureJoin(const captureOptions& options, const std::atomic<bool>& interrupted);
