#pragma once
// The command line of vortex-capture: what to render (size, frame rate, time range, single
// frames, state rows) and where to put it.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/capture/captureCodec.h"

struct captureOptions {
  int iWidth = 1280;
  int iHeight = 720;
  int iFps = 60;
  int64_t llStartMs = 0;
  int64_t llEndMs = 86000;       // exclusive: the last frame is the last one before it
  bool bRangeGiven = false;      // --start or --end
  std::vector<int64_t> atMs;     // --at: frames written as PNG, ascending
  std::vector<int64_t> stateMs;  // --state: JSON rows on stdout, ascending
  std::string strOut = "vortex.mp4";
  bool bOutGiven = false;
  int iJobs = 0;                 // processes of a range capture; 0: the machine's default
  int iPart = 0;                 // --part K/N: K (from 1) and N; 0 when not a part
  int iPartCount = 0;
  captureCodec eCodec = captureCodec::H264;
  bool bCodecGiven = false;
  int iCrf = -1;                 // -1: the codec's default
  std::vector<std::string> joinParts;  // --join: the part files
  bool bBench = false;
  bool bHelp = false;
};

// Parses argv[1…]. False with a one-line reason in `error` for an unknown option, a
// missing or malformed value, or values that cannot go together (end not after start,
// --at with --start or --end, --part with single frames or --jobs, --crf out of the
// codec's range or for a codec without one, --join with anything but --out).
// Values are whole decimal numbers; `--name value` and `--name=value` are both accepted.
bool ParseCaptureOptions(int argc, const char* const* argv, captureOptions& options, std::string& error);

// The usage text printed with --help and after an argument error.
std::string CaptureUsage();

// Demo time of frame n of the run: n × 1000 / fps in whole milliseconds (truncating).
// Every capture steps through the same frames from 0, whatever it writes, so a frame is
// the same picture in every capture that contains it.
int64_t CaptureFrameTime(const captureOptions& options, int64_t n);

// The first frame whose time is at or after llMs.
int64_t CaptureFirstFrameAtOrAfter(const captureOptions& options, int64_t llMs);
