#pragma once
// Where captured frames go: PNG files (a folder, a numbered pattern or one named file) or
// a video made by an ffmpeg child that reads raw RGBA frames on its standard input and
// muxes in the soundtrack.
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tools/capture/captureOptions.h"

enum class captureOutputKind {
  None,       // nothing is written (state rows or a benchmark only)
  PngFolder,  // <folder>/frame_<n>.png, or vortex_<ms>.png for --at frames
  PngPattern, // the path with its one %d (or %0Nd) replaced by the number
  PngFile,    // one --at frame into the named file
  Video,      // ffmpeg
};

// What --out means for these options.
struct captureOutputPlan {
  captureOutputKind eKind = captureOutputKind::None;
  std::filesystem::path path;  // absolute
  // PngPattern: the text before and after the placeholder and its zero-padded width.
  std::string strPrefix, strSuffix;
  int iPadding = 0;
};

// Decides the output from the options. State rows and benchmarks write nothing unless
// --out is given. A path holding %d gets numbered PNG frames, a folder (existing, or a
// path ending in '/') PNG frames inside it. Otherwise --at frames go into the one named
// .png file or, for any other name, into that folder; without --at it is a video file.
// False with a reason for a pattern with more than one placeholder or a stray '%', or a
// single file name given for several --at frames.
bool PlanCaptureOutput(const captureOptions& options, captureOutputPlan& plan, std::string& error);

// The file of frame `number` (frame index, or the requested time for --at frames).
std::filesystem::path CaptureFramePath(const captureOutputPlan& plan, int64_t number, bool bAtFrame);

// Writes W × H RGBA pixels (top row first) as an opaque PNG. False when the file cannot be
// written.
bool WriteCapturePng(const std::filesystem::path& path, int iWidth, int iHeight, const std::vector<uint8_t>& rgba);

// The executable `name` on PATH, or empty.
std::filesystem::path FindOnPath(const std::string& name);

// Starts args[0] (a path) with a pipe on its standard input (childFd STDIN_FILENO: this
// process writes *pParentFd) or standard output (STDOUT_FILENO: this process reads it).
// The child's pid, or -1 when the pipe or the child could not be made.
pid_t SpawnWithPipe(const std::vector<std::string>& args, int childFd, int* pParentFd);

// An ffmpeg child encoding the frames written to it.
class captureVideoPipe {
public:
  captureVideoPipe() = default;
  // Ends the child if it is still running (Finish without waiting for a clean end).
  ~captureVideoPipe();
  captureVideoPipe(const captureVideoPipe&) = delete;
  captureVideoPipe& operator=(const captureVideoPipe&) = delete;

  // The argument list for a video of `frames` frames of the options' size, frame rate and
  // codec whose first frame is at dStartSeconds of demo time, with the soundtrack (an
  // empty audio path leaves the video silent) and, for a part, its record under
  // kCapturePartTag (empty: none), the encoder on iThreads threads (0: its own choice).
  static std::vector<std::string> Arguments(const std::filesystem::path& ffmpeg, const captureOptions& options,
                                            double dStartSeconds, int64_t llFrames,
                                            const std::filesystem::path& audio, const std::filesystem::path& out,
                                            const std::string& partRecord, int iThreads);

  // Starts the child with those arguments (no shell is involved). False with a message
  // when it cannot be started.
  bool Start(const std::vector<std::string>& args, std::string& error);
  // Sends one frame; false when the child has gone (its own messages are on stderr).
  bool Write(const std::vector<uint8_t>& rgba);
  // Closes the child's input and waits for it; false with a message when it failed.
  bool Finish(std::string& error);

private:
  pid_t m_pid = -1;
  int m_iFd = -1;
};
