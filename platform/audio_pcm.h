#pragma once
// Decoded audio in memory and the level rule that the visuals read.
#include <cstddef>
#include <cstdint>
#include <vector>

// Interleaved 32-bit float samples at a fixed rate and channel count.
struct audioPcm {
  int iRate = 0;
  int iChannels = 0;
  std::vector<float> samples;

  // Whole frames (one sample per channel).
  size_t Frames() const {
    return iChannels > 0 ? samples.size() / static_cast<size_t>(iChannels) : 0;
  }
};

// The peak level of a block: its largest sample value, and never below 0 (negative
// samples do not raise it; an empty block gives 0).
float audioPeak(const float* pSamples, size_t count);

// Copies the `count` interleaved samples of `pcm` that end at `ms` milliseconds into
// pOut, starting on a frame boundary; positions before the start or past the end of the
// stream read as silence (0).
void audioWindowEndingAt(const audioPcm& pcm, int64_t ms, float* pOut, size_t count);
