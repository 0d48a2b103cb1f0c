#pragma once
// A floating-point RGBA picture with the few drawing operations the content generator
// needs, and conversion to 8-bit pixels for the image writers.
#include <cstdint>
#include <functional>
#include <vector>

// One straight-alpha colour, components nominally in 0 … 1.
struct texColour {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

texColour texMix(const texColour& a, const texColour& b, float t);
texColour texScale(const texColour& c, float f);  // colour × f, alpha kept
texColour texAdd(const texColour& a, const texColour& b);  // colours added, alpha of a

float texClamp01(float v);
float texSmoothstep(float edge0, float edge1, float x);

class texImage {
public:
  texImage(int width, int height, texColour fill = {0.0f, 0.0f, 0.0f, 1.0f});

  int Width() const { return m_width; }
  int Height() const { return m_height; }

  texColour& At(int x, int y) { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
  const texColour& At(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }

  // Sets every pixel from fn(u, v), u and v the pixel centre in 0 … 1 (v downwards).
  void Generate(const std::function<texColour(float u, float v)>& fn);

  // Straight-alpha "over" of c onto pixel (x, y) with extra coverage; outside is ignored.
  void BlendOver(int x, int y, const texColour& c, float coverage);
  // Adds c × weight to the colour of pixel (x, y); outside is ignored.
  void AddLight(int x, int y, const texColour& c, float weight);

  // A soft round spot added to the colour: weight falls off as exp(−(d/radius)²·3).
  void AddSpot(float cx, float cy, float radius, const texColour& c, float strength);

  // Box blur of all four channels, `passes` times (three passes approximate a Gaussian).
  void Blur(int radius, int passes);

  // 8-bit pixels with 3 (RGB) or 4 (RGBA) channels, rounded and clamped.
  std::vector<uint8_t> ToBytes(int channels) const;

private:
  int m_width, m_height;
  std::vector<texColour> m_pixels;
};
