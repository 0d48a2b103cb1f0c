#include "assets/music/music_dsp.h"

#include <algorithm>

namespace music {

namespace {

// The polyBLEP residual: subtracting it at each discontinuity removes most of the
// aliasing a naive saw or square would fold back at high notes.
float polyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

}  // namespace

float Oscillator::saw(float hz) {
  const float dt = hz / kSampleRate;
  const float v = 2.0f * m_phase - 1.0f - polyBlep(m_phase, dt);
  advance(dt);
  return v;
}

float Oscillator::square(float hz) {
  const float dt = hz / kSampleRate;
  float v = m_phase < 0.5f ? 1.0f : -1.0f;
  v += polyBlep(m_phase, dt);
  float half = m_phase + 0.5f;
  if (half >= 1.0f) half -= 1.0f;
  v -= polyBlep(half, dt);
  advance(dt);
  return v;
}

float Oscillator::sine(float hz) {
  const float v = std::sin(kTwoPi * m_phase);
  advance(hz / kSampleRate);
  return v;
}

void Svf::set(float cutoffHz, float q) {
  // Keep the cutoff below Nyquist, where tan() would blow up.
  const float fc = std::clamp(cutoffHz, 10.0f, 0.45f * kSampleRate);
  const float g = std::tan(kPi * fc / kSampleRate);
  m_k = 1.0f / std::max(q, 0.1f);
  m_a1 = 1.0f / (1.0f + g * (g + m_k));
  m_a2 = g * m_a1;
  m_a3 = g * m_a2;
}

Adsr::Adsr(float attack, float decay, float sustain, float release, float gateSeconds)
    : m_attackStep(1.0f / std::max(1.0f, attack * kSampleRate)),
      // Time constants chosen so that each segment is within -60 dB of its target
      // after the given time.
      m_decayCoef(std::exp(-6.9f / std::max(1.0f, decay * kSampleRate))),
      m_sustain(sustain),
      m_releaseCoef(std::exp(-6.9f / std::max(1.0f, release * kSampleRate))),
      m_gateFrames(toFrame(gateSeconds)) {}

float Adsr::next() {
  if (m_frame++ == m_gateFrames && m_stage != Stage::Done) m_stage = Stage::Release;
  switch (m_stage) {
    case Stage::Attack:
      m_level += m_attackStep;
      if (m_level >= 1.0f) {
        m_level = 1.0f;
        m_stage = Stage::Decay;
      }
      break;
    case Stage::Decay:
      m_level = m_sustain + (m_level - m_sustain) * m_decayCoef;
      break;
    case Stage::Release:
      m_level *= m_releaseCoef;
      if (m_level < 1e-4f) {
        m_level = 0.0f;
        m_stage = Stage::Done;
      }
      break;
    case Stage::Done:
      break;
  }
  return m_level;
}

float Curve::at(double seconds) const {
  if (m_points.empty()) return 0.0f;
  if (seconds <= m_points.front().first) return m_points.front().second;
  for (size_t i = 1; i < m_points.size(); ++i) {
    const auto& [t1, v1] = m_points[i];
    if (seconds <= t1) {
      const auto& [t0, v0] = m_points[i - 1];
      const double span = t1 - t0;
      const float f = span > 0.0 ? static_cast<float>((seconds - t0) / span) : 1.0f;
      return v0 + (v1 - v0) * f;
    }
  }
  return m_points.back().second;
}

}  // namespace music
