// vortex-capture: renders the demo offline with a fixed-step clock into a video file or
// PNG frames, prints what the sequence has set at given times, and measures frame times.
#include <iostream>
#include <string>

#include "tools/capture/captureOptions.h"
#include "tools/capture/captureRun.h"

int main(int argc, char** argv) {
  captureOptions options;
  std::string error;
  if (!ParseCaptureOptions(argc, argv, options, error)) {
    std::cerr << "vortex-capture: " << error << "\n" << CaptureUsage();
    return kCaptureUsage;
  }
  if (options.bHelp) {
    std::cout << CaptureUsage();
    return kCaptureOk;
  }
  return RunCapture(options);
}
