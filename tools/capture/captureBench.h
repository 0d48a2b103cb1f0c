#pragma once
// What --bench reports: start-up steps, and per timeline window the frame times (median
// and 99th percentile of wall time, median of this thread's CPU time) and the pipelines
// the frames had to create.
#include <cstdint>
#include <string>
#include <vector>

// Nearest-rank percentile (0 … 100) of the values; 0 for none.
double CapturePercentile(std::vector<double> values, double percent);

struct captureWindowStats {
  std::vector<double> wallMs;
  std::vector<double> cpuMs;
  std::vector<double> passes;  // render passes begun per frame
  std::vector<double> inlinePasses;  // of those, on the CPU device's inline lane
  std::vector<double> handOvers;     // changes of lane per frame
  uint64_t llPipelines = 0;
};

struct captureBench {
  static constexpr int kWindows = 8;  // the seven programmes and "none"

  double archiveMs = 0.0;
  double soundtrackMs = 0.0;
  double graphicsMs = 0.0;
  uint64_t llStartupPipelines = 0;  // created by the graphics start-up
  double firstFrameMs = 0.0;
  uint64_t llFirstFramePipelines = 0;
  captureWindowStats windows[kWindows];
  int64_t llFrames = 0;
  double loopSeconds = 0.0;
  // Heap in use (malloc) before the first frame and after the last.
  double heapBeforeMb = 0.0;
  double heapAfterMb = 0.0;

  // The report, several lines.
  std::string Report() const;
};

// Wall-clock and this thread's CPU time in milliseconds.
double CaptureWallMs();
double CaptureThreadCpuMs();
// Bytes the process has taken from malloc and not given back, in MB.
double CaptureHeapInUseMb();
