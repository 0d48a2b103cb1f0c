/*
 * Holds a picture as one row-by-row array of float colours and changes it in place. A picture
 * usually starts with Generate, which overwrites every pixel, so spots, light and text have to
 * come after it. Colours may rise above 1 while light is being added; ToBytes clamps them when the
 * picture is converted.
 */
#include "assets/textures/texImage.h"

#include <algorithm>
#include <cmath>

texColour texMix(const texColour& a, const texColour& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

texColour texScale(const texColour& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

texColour texAdd(const texColour& a, const texColour& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a}; }

// NaN comes out as 0, because std::max keeps its first argument when the comparison fails.
float texClamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// The edges may be given in falling order, which turns the step round: with edges 0.85 and 0.8, x
// = 0.8 gives 1 and x = 0.85 gives 0. Equal edges would divide by zero.
float texSmoothstep(float edge0, float edge1, float x) {
  const float t = texClamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3.0f - 2.0f * t);
}

texImage::texImage(int width, int height, texColour fill)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, fill) {}

// Sampling at pixel centres keeps u and v strictly between 0 and 1: at width 512 they run from
// 0.5/512 to 511.5/512. Cell numbers such as int(u * 4) therefore stay within 0 to 3.
void texImage::Generate(const std::function<texColour(float, float)>& fn) {
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < m_width; ++x)
      At(x, y) = fn((static_cast<float>(x) + 0.5f) / static_cast<float>(m_width),
                    (static_cast<float>(y) + 0.5f) / static_cast<float>(m_height));
}

void texImage::BlendOver(int x, int y, const texColour& c, float coverage) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  texColour& d = At(x, y);
  const float sa = texClamp01(c.a * coverage);
  const float da = d.a * (1.0f - sa);
  const float oa = sa + da;
  // Nothing visible remains, and the divisions below would be by zero.
  if (oa <= 0.0f) {
    d = {0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  // Colours are weighted by alpha and divided by the sum, as they are stored unmultiplied. Colour
  // alpha 0.5 at coverage 0.5 over an opaque pixel gives sa = 0.25, da = 0.75 and an alpha of 1.
  d.r = (c.r * sa + d.r * da) / oa;
  d.g = (c.g * sa + d.g * da) / oa;
  d.b = (c.b * sa + d.b * da) / oa;
  d.a = oa;
}

void texImage::AddLight(int x, int y, const texColour& c, float weight) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  texColour& d = At(x, y);
  d.r += c.r * weight;
  d.g += c.g * weight;
  d.b += c.b * weight;
}

void texImage::AddSpot(float cx, float cy, float radius, const texColour& c, float strength) {
  // At 1.6 radii the weight is exp(-7.68), about 0.0005, so the cut-off does not show. The radius
  // must be above zero, since it divides below.
  const int reach = static_cast<int>(std::ceil(radius * 1.6f));
  const int x0 = static_cast<int>(std::floor(cx)) - reach, x1 = static_cast<int>(std::floor(cx)) + reach;
  const int y0 = static_cast<int>(std::floor(cy)) - reach, y1 = static_cast<int>(std::floor(cy)) + reach;
  for (int y = std::max(0, y0); y <= std::min(m_height - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(m_width - 1, x1); ++x) {
      const float dx = (static_cast<float>(x) + 0.5f - cx) / radius;
      const float dy = (static_cast<float>(y) + 0.5f - cy) / radius;
      AddLight(x, y, c, strength * std::exp(-(dx * dx + dy * dy) * 3.0f));
    }
}

void texImage::Blur(int radius, int passes) {
  if (radius <= 0) return;
  std::vector<texColour> line;
  const float norm = 1.0f / static_cast<float>(2 * radius + 1);
  // Edges clamp, so a blurred picture keeps its border colour instead of darkening.
  auto blurLine = [&](int count, const std::function<texColour&(int)>& at) {
    // The line is copied first because at(i) overwrites pixels that later sums still need.
    line.assign(static_cast<size_t>(count), texColour{});
    for (int i = 0; i < count; ++i) line[static_cast<size_t>(i)] = at(i);
    for (int i = 0; i < count; ++i) {
      texColour sum{0.0f, 0.0f, 0.0f, 0.0f};
      for (int k = -radius; k <= radius; ++k) {
        const texColour& s = line[static_cast<size_t>(std::clamp(i + k, 0, count - 1))];
        sum.r += s.r;
        sum.g += s.g;
        sum.b += s.b;
        sum.a += s.a;
      }
      at(i) = {sum.r * norm, sum.g * norm, sum.b * norm, sum.a * norm};
    }
  };
  for (int p = 0; p < passes; ++p) {
    // A row pass followed by a column pass equals a square box at less cost. The lambdas must
    // return a reference, or the results would not reach the picture.
    for (int y = 0; y < m_height; ++y) blurLine(m_width, [&](int i) -> texColour& { return At(i, y); });
    for (int x = 0; x < m_width; ++x) blurLine(m_height, [&](int i) -> texColour& { return At(x, i); });
  }
}

std::vector<uint8_t> texImage::ToBytes(int channels) const {
  std::vector<uint8_t> out;
  out.reserve(m_pixels.size() * static_cast<size_t>(channels));
  // Clamping comes before the cast, so 1.7 becomes 255 instead of wrapping; 0.5 becomes 128.
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(texClamp01(v) * 255.0f)); };
  for (const texColour& c : m_pixels) {
    out.push_back(byte(c.r));
    out.push_back(byte(c.g));
    out.push_back(byte(c.b));
    if (channels == 4) out.push_back(byte(c.a));
  }
  return out;
}
