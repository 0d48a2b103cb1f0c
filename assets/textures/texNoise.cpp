/*
 * Builds smooth noise from hashed integer lattice points: the value noise blends hashes at the
 * corners around a point, and the fractal sums layer that noise at doubling frequencies. These
 * functions keep no state, so pixels can be computed in any order. texRandom is separate: its
 * results depend on how many draws came before.
 */
#include "assets/textures/texNoise.h"

#include <cmath>

uint32_t texHash(int32_t x, int32_t y, int32_t z, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
  // The rotations between the coordinates make their order count, so (1, 2) and (2, 1) hash
  // differently. Changing any constant or shift changes every picture built on the hash.
  h = (h << 13) | (h >> 19);
  h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
  h = (h << 11) | (h >> 21);
  h ^= static_cast<uint32_t>(z) * 0x27D4EB2Fu;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

float texHashFloat(int32_t x, int32_t y, int32_t z, uint32_t seed) {
  // A float holds 24 bits exactly, so the low 8 are dropped. The largest value gives exactly 1,
  // which makes both ends reachable.
  return static_cast<float>(texHash(x, y, z, seed) >> 8) / 16777215.0f;
}

namespace {

// Slope and curvature are zero at 0 and 1, so neighbouring cells join without visible creases.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// A period of 0 or less switches tiling off. The remainder of a negative index is negative in C++,
// so -1 with period 8 is lifted to 7.
int32_t Wrap(int32_t i, int32_t period) {
  if (period <= 0) return i;
  const int32_t m = i % period;
  return m < 0 ? m + period : m;
}

}  // namespace

float texValueNoise2(float x, float y, int32_t period, uint32_t seed) {
  // floor, not a cast, so that negative coordinates keep a fraction of 0 to 1.
  const float fx = std::floor(x), fy = std::floor(y);
  const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
  const float tx = Fade(x - fx), ty = Fade(y - fy);
  auto v = [&](int32_t dx, int32_t dy) {
    // Corners are wrapped one by one: x = 7.5 with period 8 blends lattice points 7 and 0.
    return texHashFloat(Wrap(ix + dx, period), Wrap(iy + dy, period), 0, seed);
  };
  const float a = v(0, 0) + (v(1, 0) - v(0, 0)) * tx;
  const float b = v(0, 1) + (v(1, 1) - v(0, 1)) * tx;
  return a + (b - a) * ty;
}

float texValueNoise3(float x, float y, float z, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy), iz = static_cast<int32_t>(fz);
  const float tx = Fade(x - fx), ty = Fade(y - fy), tz = Fade(z - fz);
  auto v = [&](int32_t dx, int32_t dy, int32_t dz) { return texHashFloat(ix + dx, iy + dy, iz + dz, seed); };
  auto plane = [&](int32_t dz) {
    const float a = v(0, 0, dz) + (v(1, 0, dz) - v(0, 0, dz)) * tx;
    const float b = v(0, 1, dz) + (v(1, 1, dz) - v(0, 1, dz)) * tx;
    return a + (b - a) * ty;
  };
  const float p0 = plane(0), p1 = plane(1);
  return p0 + (p1 - p0) * tz;
}

float texFbm2(float x, float y, int octaves, int32_t period, uint32_t seed, float gain) {
  float sum = 0.0f, weight = 1.0f, total = 0.0f, frequency = 1.0f;
  for (int o = 0; o < octaves; ++o) {
    // The period doubles with the frequency: period 8 in the third layer is 32 at frequency 4. The
    // changing seed keeps layers from repeating one another.
    sum += weight * texValueNoise2(x * frequency, y * frequency, period > 0 ? period << o : 0,
                                   seed + static_cast<uint32_t>(o) * 1013u);
    total += weight;
    weight *= gain;
    frequency *= 2.0f;
  }
  // Dividing by the weights, 1.75 for three layers at gain 0.5, keeps the sum in 0 to 1. It needs
  // at least one octave.
  return sum / total;
}

float texFbm3(float x, float y, float z, int octaves, uint32_t seed, float gain) {
  float sum = 0.0f, weight = 1.0f, total = 0.0f, frequency = 1.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += weight * texValueNoise3(x * frequency, y * frequency, z * frequency,
                                   seed + static_cast<uint32_t>(o) * 1013u);
    total += weight;
    weight *= gain;
    frequency *= 2.0f;
  }
  return sum / total;
}

uint32_t texRandom::Next() {
  // The multiplication wraps modulo 2^32, which is part of the generator.
  m_state = m_state * 1664525u + 1013904223u;
  return m_state;
}

// The low bits of such a generator repeat after short cycles, so the upper 24 are used.
float texRandom::Float() { return static_cast<float>(Next() >> 8) / 16777215.0f; }

float texRandom::Range(float lo, float hi) { return lo + (hi - lo) * Float(); }
