#pragma once
// The --state row: what the sequence has set after a frame, as one line of JSON (the
// programme, field of view and projection, every post effect's switch and parameters,
// the overlays' alphas, instanced quads, design lines, the scene clocks and the peak).
#include <cstdint>
#include <optional>
#include <string>

class sysGraphics;

// What only the frame itself can tell (observed while it was drawn).
struct captureFrameFacts {
  int64_t llTime = 0;
  std::optional<float> radial, logo, overlay9;  // alpha used, or none when not drawn
  int64_t llInstancedQuads = 0;
  bool bDesignLines = false;
  float fPeak = 0.0f;
};

// The programme's name for a demo time: "kaleidoscope" … "greets", or "none".
const char* CaptureProgrammeName(int64_t llTime);

// The JSON object (no trailing newline) for the state of `g` after the frame of `facts`.
std::string CaptureStateJson(const sysGraphics& g, const captureFrameFacts& facts);
