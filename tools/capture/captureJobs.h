#pragma once
// --jobs: a range capture split into contiguous parts of about equal estimated cost, each
// rendered by a child vortex-capture (--part K/N, which makes the same split) with its share
// of the rasterizer threads.
// PNG parts write the frames under their final names; video parts are encoded silent and
// joined without re-encoding, the soundtrack muxed once.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/capture/captureOptions.h"
#include "tools/capture/captureOutput.h"

// Frames [llFirst, llEnd) of the run.
struct capturePart {
  int64_t llFirst = 0;
  int64_t llEnd = 0;
};

// Estimated cost of drawing the frame at demo time t in a picture of that many pixels,
// relative to the other windows.
double CaptureFrameCost(int64_t llTime, int64_t llPixels);

// Frames [llFirst, llEnd) cut into at most iJobs contiguous, non-empty parts of about equal
// summed cost, in order.
std::vector<capturePart> SplitCaptureRange(const captureOptions& options, int64_t llFirst, int64_t llEnd, int iJobs);

// The number of processes used when --jobs is not given, for pictures of W × H: one per
// core (at most 16), fewer when the available memory would not hold them (with a video,
// each with its encoder).
int DefaultCaptureJobs(int iWidth, int iHeight, bool bVideo);

// The threads of a video part's encoder: in a part of --jobs as many as its rasterizer's
// (at least one), so that the parts' encoders share the cores and their memory stays
// within the estimate; 0 (the encoder's own choice) in any other capture.
int CaptureEncoderThreads();

// Fewest frames worth a process of their own (each one pays the whole start-up).
inline constexpr int64_t kCaptureMinFramesPerPart = 24;

// Parts per process: the windows' costs are estimates, and with several parts each the
// processes that finish early take the rest instead of waiting for the slowest.
inline constexpr int64_t kCapturePartsPerProcess = 2;

// Runs the parts as children of this program, at most iProcesses at a time, in order, and
// joins their output. Messages go to stderr; returns the program's exit code. Stops every
// child when `interrupted` is set, leaving no part behind.
int RunCaptureJobs(const captureOptions& options, const captureOutputPlan& plan, const std::filesystem::path& ffmpeg,
                   const std::vector<capturePart>& parts, int iProcesses, const std::atomic<bool>& interrupted);

// Runs a program to its end (stopping it when interrupted), its stderr passed on; its exit
// code, or -1.
int RunCaptureProgram(const std::vector<std::string>& args, const std::atomic<bool>& interrupted);

// Whether this capture is a part started by --jobs (it reports progress as lines to its
// parent), not one started by hand or by a batch system.
bool CaptureIsJobsPart();

// In a part: whether the parent that started it has gone (it was killed; nobody is left to
// join or remove the parts). False in a capture that is not a part of --jobs.
bool CaptureParentGone();

// In a video part whose parent has gone: removes the parent's private folder of parts that
// holds `partFile`, the parts finished before as well. Any other folder is left alone.
void RemoveOrphanedCaptureParts(const std::filesystem::path& partFile);
