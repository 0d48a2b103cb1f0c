#pragma once
// One capture: find and unpack the content, start the demo headless, draw the fixed-step
// frames, hand them to their output, print state rows and the benchmark, clean up.
#include "tools/capture/captureOptions.h"

// Exit codes of the program.
inline constexpr int kCaptureOk = 0;
inline constexpr int kCaptureFailed = 1;
inline constexpr int kCaptureUsage = 2;
inline constexpr int kCaptureInterrupted = 130;

// Runs the capture the options describe; messages go to stderr, state rows to stdout.
int RunCapture(const captureOptions& options);
