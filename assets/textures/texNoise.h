#pragma once
// Deterministic noise for the generated pictures and meshes: integer hashing, value noise
// in two (optionally tiling) and three dimensions, and fractal sums of it. The same seed
// always gives the same numbers on every machine that rounds floats the IEEE way.
#include <cstdint>

// A well-mixed 32-bit hash of three lattice coordinates and a seed.
uint32_t texHash(int32_t x, int32_t y, int32_t z, uint32_t seed);
// The hash as a float in 0 … 1.
float texHashFloat(int32_t x, int32_t y, int32_t z, uint32_t seed);

// Smooth value noise in 0 … 1. With period > 0 the lattice repeats every `period` units
// in x and y, so a picture sampled over 0 … period tiles seamlessly.
float texValueNoise2(float x, float y, int32_t period, uint32_t seed);
float texValueNoise3(float x, float y, float z, uint32_t seed);

// Sums of `octaves` noise layers, each at twice the frequency and `gain` times the weight
// of the last; normalised to 0 … 1. The tiling form doubles the period with the frequency.
float texFbm2(float x, float y, int octaves, int32_t period, uint32_t seed, float gain = 0.5f);
float texFbm3(float x, float y, float z, int octaves, uint32_t seed, float gain = 0.5f);

// A small linear-congruential stream for placing things (stars, blobs, spores).
class texRandom {
public:
  explicit texRandom(uint32_t seed) : m_state(seed * 2654435761u + 12345u) {}
  uint32_t Next();
  float Float();                      // 0 … 1
  float Range(float lo, float hi);    // lo … hi

private:
  uint32_t m_state;
};
