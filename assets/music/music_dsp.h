#pragma once
// The synthesiser's building blocks: buffers, noise, band-limited oscillators, the
// state-variable filter, envelopes and piecewise-linear automation. Everything is
// single-threaded and seeded, so the same calls give the same samples bit for bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace music {

constexpr int kSampleRate = 44100;
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

// Two channels of equal length.
struct Stereo {
  std::vector<float> l, r;
  Stereo() = default;
  explicit Stereo(size_t frames) : l(frames, 0.0f), r(frames, 0.0f) {}
  size_t frames() const { return l.size(); }
};

// Seconds to a frame index (rounded to the nearest frame).
inline size_t toFrame(double seconds) {
  return seconds <= 0.0 ? 0 : static_cast<size_t>(seconds * kSampleRate + 0.5);
}

// Equal-tempered pitch: note 69 is 440 Hz; fractional notes glide smoothly.
inline float midiToHz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

// Constant-power pan: pan 0 is hard left, 0.5 centre, 1 hard right.
inline std::pair<float, float> panGains(float pan) {
  const float a = pan * 0.5f * kPi;
  return {std::cos(a), std::sin(a)};
}

// xorshift32 white noise in [-1, 1); a fixed seed gives a fixed sequence.
class Noise {
public:
  explicit Noise(uint32_t seed) : m_state(seed != 0 ? seed : 0x9E3779B9u) {}
  float next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return static_cast<float>(m_state >> 8) * (2.0f / 16777216.0f) - 1.0f;
  }
  // Uniform in [0, 1).
  float unit() { return 0.5f * (next() + 1.0f); }

private:
  uint32_t m_state;
};

// Band-limited sawtooth and square (polyBLEP), phase in [0, 1).
class Oscillator {
public:
  explicit Oscillator(float phase = 0.0f) : m_phase(phase) {}
  float saw(float hz);
  float square(float hz);
  float sine(float hz);

private:
  void advance(float dt) {
    m_phase += dt;
    if (m_phase >= 1.0f) m_phase -= 1.0f;
  }
  float m_phase;
};

// Two-pole state-variable filter (trapezoidal integration): stable under fast cutoff
// modulation, which the sweeps and envelopes rely on.
class Svf {
public:
  struct Out {
    float lp, bp, hp;
  };
  // q = 0.707 is flat; higher values resonate.
  void set(float cutoffHz, float q);
  Out process(float in) {
    const float v3 = in - m_ic2;
    const float v1 = m_a1 * m_ic1 + m_a2 * v3;
    const float v2 = m_ic2 + m_a2 * m_ic1 + m_a3 * v3;
    m_ic1 = 2.0f * v1 - m_ic1;
    m_ic2 = 2.0f * v2 - m_ic2;
    return {v2, v1, in - m_k * v1 - v2};
  }

private:
  float m_ic1 = 0.0f, m_ic2 = 0.0f;
  float m_a1 = 1.0f, m_a2 = 0.0f, m_a3 = 0.0f, m_k = 1.414f;
};

// One-pole low-pass, used for smoothing and for damping in feedback loops.
class OnePole {
public:
  void set(float cutoffHz) { m_a = 1.0f - std::exp(-kTwoPi * cutoffHz / kSampleRate); }
  float process(float in) { return m_z += m_a * (in - m_z); }

private:
  float m_a = 1.0f, m_z = 0.0f;
};

// Attack (linear), decay (exponential towards sustain), sustain, release (exponential).
// Times in seconds; the gate closes after gateSeconds.
class Adsr {
public:
  Adsr(float attack, float decay, float sustain, float release, float gateSeconds);
  float next();
  bool finished() const { return m_stage == Stage::Done; }

private:
  enum class Stage { Attack, Decay, Release, Done };
  Stage m_stage = Stage::Attack;
  float m_level = 0.0f;
  float m_attackStep, m_decayCoef, m_sustain, m_releaseCoef;
  size_t m_gateFrames, m_frame = 0;
};

// Piecewise-linear automation over time in seconds; constant beyond the ends.
class Curve {
public:
  Curve(std::initializer_list<std::pair<double, float>> points) : m_points(points) {}
  float at(double seconds) const;

private:
  std::vector<std::pair<double, float>> m_points;
};

}  // namespace music
