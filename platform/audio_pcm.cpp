#include "platform/audio_pcm.h"

#include <algorithm>

float audioPeak(const float* pSamples, size_t count) {
  float peak = 0.0f;
  for (size_t i = 0; i < count; ++i) {
    if (pSamples[i] > peak) peak = pSamples[i];
  }
  return peak;
}

void audioWindowEndingAt(const audioPcm& pcm, int64_t ms, float* pOut, size_t count) {
  const int64_t channels = pcm.iChannels;
  if (channels <= 0 || pcm.iRate <= 0) {
    for (size_t i = 0; i < count; ++i) pOut[i] = 0.0f;
    return;
  }
  // Far beyond any stream either way; keeps the products below from overflowing.
  constexpr int64_t kLimitMs = int64_t{1} << 40;
  ms = std::clamp(ms, -kLimitMs, kLimitMs);
  // The frame that plays at `ms` is the first one after the window.
  const int64_t endFrame = ms * pcm.iRate / 1000;
  const int64_t end = endFrame * channels;
  const int64_t begin = end - static_cast<int64_t>(count);
  const int64_t size = static_cast<int64_t>(pcm.samples.size());
  for (size_t i = 0; i < count; ++i) {
    const int64_t at = begin + static_cast<int64_t>(i);
    pOut[i] = (at >= 0 && at < size) ? pcm.samples[static_cast<size_t>(at)] : 0.0f;
  }
}
