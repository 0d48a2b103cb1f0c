#include "assets/music/music_effects.h"

#include <algorithm>
#include <array>
#include <deque>

namespace music {

Stereo pingPongDelay(const Stereo& in, const DelaySettings& settings) {
  const size_t n = in.frames();
  Stereo out(n);
  const size_t d = std::max<size_t>(1, toFrame(settings.seconds));
  std::vector<float> lineL(d, 0.0f), lineR(d, 0.0f);
  OnePole dampL, dampR;
  dampL.set(settings.dampHz);
  dampR.set(settings.dampHz);
  size_t i = 0;
  for (size_t f = 0; f < n; ++f) {
    const float yl = lineL[i];
    const float yr = lineR[i];
    // The dry input enters on the left; each pass to the other side costs one feedback.
    lineL[i] = 0.5f * (in.l[f] + in.r[f]) + settings.feedback * dampL.process(yr);
    lineR[i] = settings.feedback * dampR.process(yl);
    out.l[f] = yl;
    out.r[f] = yr;
    if (++i == d) i = 0;
  }
  return out;
}

namespace {

class Comb {
public:
  explicit Comb(size_t size) : m_buf(size, 0.0f) {}
  float process(float in, float feedback, float damp) {
    const float y = m_buf[m_i];
    m_store = y * (1.0f - damp) + m_store * damp;
    m_buf[m_i] = in + m_store * feedback;
    if (++m_i == m_buf.size()) m_i = 0;
    return y;
  }

private:
  std::vector<float> m_buf;
  size_t m_i = 0;
  float m_store = 0.0f;
};

class Allpass {
public:
  explicit Allpass(size_t size) : m_buf(size, 0.0f) {}
  float process(float in) {
    const float b = m_buf[m_i];
    m_buf[m_i] = in + b * 0.5f;
    if (++m_i == m_buf.size()) m_i = 0;
    return b - in;
  }

private:
  std::vector<float> m_buf;
  size_t m_i = 0;
};

// Mutually prime delay lengths (at 44.1 kHz) so the combs' echoes do not line up into
// a metallic ring; the right channel is detuned by a few samples for width.
constexpr std::array<size_t, 8> kCombs = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<size_t, 4> kAllpasses = {556, 441, 341, 225};
constexpr size_t kStereoSpread = 23;

}  // namespace

Stereo reverb(const Stereo& in, const ReverbSettings& settings) {
  const size_t n = in.frames();
  Stereo out(n);
  std::vector<Comb> combL, combR;
  std::vector<Allpass> apL, apR;
  for (size_t c : kCombs) {
    combL.emplace_back(c);
    combR.emplace_back(c + kStereoSpread);
  }
  for (size_t a : kAllpasses) {
    apL.emplace_back(a);
    apR.emplace_back(a + kStereoSpread);
  }
  const float feedback = 0.7f + 0.28f * settings.roomSize;
  const float damp = 0.4f * settings.damping;
  // Eight combs in parallel sum to a loud tail: scale the input down to match.
  constexpr float kInputGain = 0.015f;
  const float wet1 = 0.5f + 0.5f * settings.width;
  const float wet2 = 0.5f - 0.5f * settings.width;
  for (size_t f = 0; f < n; ++f) {
    const float x = (in.l[f] + in.r[f]) * kInputGain;
    float l = 0.0f, r = 0.0f;
    for (size_t c = 0; c < kCombs.size(); ++c) {
      l += combL[c].process(x, feedback, damp);
      r += combR[c].process(x, feedback, damp);
    }
    for (size_t a = 0; a < kAllpasses.size(); ++a) {
      l = apL[a].process(l);
      r = apR[a].process(r);
    }
    out.l[f] = l * wet1 + r * wet2;
    out.r[f] = r * wet1 + l * wet2;
  }
  return out;
}

void duck(Stereo& buffer, const std::vector<double>& hitSeconds, float depth,
          float releaseSeconds) {
  const size_t n = buffer.frames();
  const size_t attack = toFrame(0.003);
  const size_t tail = toFrame(6.0 * releaseSeconds);
  const float coef = std::exp(-1.0f / (releaseSeconds * kSampleRate));
  std::vector<float> gain(n, 1.0f);
  for (double hit : hitSeconds) {
    const size_t start = toFrame(hit);
    // The dip begins a few milliseconds early so the kick's attack lands in a gap
    // rather than on top of a held note.
    const size_t from = start > attack ? start - attack : 0;
    for (size_t f = from; f < start && f < n; ++f) {
      const float ramp = static_cast<float>(f - from + 1) / static_cast<float>(attack + 1);
      gain[f] = std::min(gain[f], 1.0f - depth * ramp);
    }
    float env = 1.0f;
    for (size_t f = start; f < std::min(n, start + tail); ++f, env *= coef) {
      gain[f] = std::min(gain[f], 1.0f - depth * env);
    }
  }
  for (size_t f = 0; f < n; ++f) {
    buffer.l[f] *= gain[f];
    buffer.r[f] *= gain[f];
  }
}

float limit(Stereo& buffer, float ceiling, double lookaheadSeconds, double releaseSeconds) {
  const size_t n = buffer.frames();
  if (n == 0) return 1.0f;
  const size_t a = std::max<size_t>(1, toFrame(lookaheadSeconds));
  std::vector<float> need(n);
  for (size_t f = 0; f < n; ++f) {
    const float peak = std::max(std::fabs(buffer.l[f]), std::fabs(buffer.r[f]));
    need[f] = peak > ceiling ? ceiling / peak : 1.0f;
  }
  // Minimum of the needed gain over [f - a, f + a] (a sliding-window minimum with a
  // monotonic queue), then its average over the same window. Every frame of that window
  // has a minimum at or below need[f], so the average is too: no frame can exceed the
  // ceiling, and the gain glides down over 2a frames instead of stepping.
  std::vector<float> minimum(n);
  std::deque<size_t> q;
  size_t next = 0;
  for (size_t f = 0; f < n; ++f) {
    const size_t hi = std::min(n - 1, f + a);
    for (; next <= hi; ++next) {
      while (!q.empty() && need[q.back()] >= need[next]) q.pop_back();
      q.push_back(next);
    }
    while (q.front() + a < f) q.pop_front();
    minimum[f] = need[q.front()];
  }
  std::vector<float> gain(n);
  double sum = 0.0;
  size_t count = 0;
  for (size_t f = 0; f < std::min(n, a + 1); ++f, ++count) sum += minimum[f];
  for (size_t f = 0; f < n; ++f) {
    gain[f] = static_cast<float>(sum / static_cast<double>(count));
    if (f + a + 1 < n) {
      sum += minimum[f + a + 1];
      ++count;
    }
    if (f >= a) {
      sum -= minimum[f - a];
      --count;
    }
  }
  // Slow recovery after a reduction, never above what the look-ahead allows.
  const float rel = std::exp(-1.0f / static_cast<float>(releaseSeconds * kSampleRate));
  float g = 1.0f;
  float deepest = 1.0f;
  for (size_t f = 0; f < n; ++f) {
    g = std::min(gain[f], 1.0f - (1.0f - g) * rel);
    deepest = std::min(deepest, g);
    // The clamp only catches the last bit of rounding in the average.
    buffer.l[f] = std::clamp(buffer.l[f] * g, -ceiling, ceiling);
    buffer.r[f] = std::clamp(buffer.r[f] * g, -ceiling, ceiling);
  }
  return deepest;
}

}  // namespace music
