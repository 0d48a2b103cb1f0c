// Overlay, start-up and post-effect pictures.
#include "assets/textures/texPictures.h"

#include <algorithm>
#include <cmath>

#include "assets/textures/texNoise.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Rounds down rather than toward zero, so a negative input also wraps upward: −0.25 gives 0.75.
float Fract(float v) { return v - std::floor(v); }

}  // namespace

// Splits the hue circle into six sectors. In each, one channel holds `value`, one holds the low
// level `p`, and the third ramps through `q` or `t`. Hue 0.5 with full saturation and value gives
// h = 3, sector 3 and f = 0, so the result is {0, 1, 1}.
texColour texHsv(float hue, float saturation, float value) {
  const float h = Fract(hue) * 6.0f;
  // A tiny negative hue can round to exactly 1 in Fract, which makes h 6. The remainder folds that
  // back to sector 0; without it the default case would turn red into magenta.
  const int sector = static_cast<int>(h) % 6;
  const float f = h - std::floor(h);
  const float p = value * (1.0f - saturation), q = value * (1.0f - saturation * f),
              t = value * (1.0f - saturation * (1.0f - f));
  switch (sector) {
    case 0: return {value, t, p, 1.0f};
    case 1: return {q, value, p, 1.0f};
    case 2: return {p, value, t, 1.0f};
    case 3: return {p, q, value, 1.0f};
    case 4: return {t, p, value, 1.0f};
    default: return {value, p, q, 1.0f};
  }
}

texImage texDrawLoading(const texFont& large, const texFont& small) {
  texImage image(1280, 720);
  image.Generate([](float u, float v) {
    // One unit of r spans 800 pixels across and 720 down, so the glow stays nearly round on the
    // wide picture.
    const float dx = (u - 0.5f) * 1.6f, dy = v - 0.5f;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float haze = texFbm2(u * 6.0f, v * 4.0f, 4, 0, 71u);
    const float glow = std::exp(-r * r * 6.0f);
    return texColour{0.02f + 0.10f * glow + 0.03f * haze, 0.03f + 0.12f * glow + 0.02f * haze,
                     0.07f + 0.25f * glow + 0.05f * haze, 1.0f};
  });
  // A thin ring of dots around the title, like a turning dial at rest.
  for (int i = 0; i < 96; ++i) {
    const float a = static_cast<float>(i) / 96.0f * 2.0f * kPi;
    // The comparison counts as 1 for every eighth dot: 12 of the 96 get strength 0.5, the others
    // 0.15.
    const float strength = 0.15f + 0.35f * static_cast<float>(i % 8 == 0);
    image.AddSpot(640.0f + std::cos(a) * 300.0f, 330.0f + std::sin(a) * 300.0f * 0.9f, 3.0f,
                  {0.5f, 0.8f, 1.0f, 1.0f}, strength);
  }
  const std::string title = "vexal";
  const float titleWidth = large.Measure(title);
  large.Draw(image, title, 640.0f - titleWidth * 0.5f, 380.0f, {0.92f, 0.96f, 1.0f, 1.0f});
  const std::string line = "loading";
  const float lineWidth = small.Measure(line);
  small.Draw(image, line, 640.0f - lineWidth * 0.5f, 470.0f, {0.55f, 0.75f, 0.95f, 1.0f});
  return image;
}

texImage texDrawTestCard(const texFont& font) {
  texImage image(512, 512);
  const texColour bars[8] = {{1, 1, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {0, 1, 0, 1},
                             {1, 0, 1, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}};
  // Three layers, where the later one wins: a band chosen by v, then a half-covering grid, then
  // the circle. Reordering them would let the bands hide the lines.
  image.Generate([&](float u, float v) {
    texColour c;
    // u = 0.3 gives 2.4, so bar 2, cyan. The min keeps u = 1 on the last bar instead of reading
    // past the array.
    if (v < 0.4f)
      c = bars[std::min(7, static_cast<int>(u * 8.0f))];
    else if (v < 0.5f)
      c = {u, u, u, 1.0f};
    else
      c = texHsv(u, 0.6f, 0.25f + 0.5f * (1.0f - v));
    const float gx = Fract(u * 16.0f), gy = Fract(v * 16.0f);
    // A cell is 32 pixels wide, so 0.06 of it makes lines of about two pixels.
    if (gx < 0.06f || gy < 0.06f) c = texMix(c, {0.5f, 0.5f, 0.5f, 1.0f}, 0.7f);
    const float dx = u - 0.5f, dy = v - 0.5f;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (std::fabs(r - 0.42f) < 0.006f) c = {1.0f, 1.0f, 1.0f, 1.0f};
    return c;
  });
  const std::string label = "vexal test";
  font.Draw(image, label, 256.0f - font.Measure(label) * 0.5f, 300.0f, {1.0f, 1.0f, 1.0f, 1.0f});
  return image;
}

texImage texDrawSsaoNoise() {
  texImage image(64, 64);
  texRandom random(4242u);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Random unit rotation vectors in the plane, stored as 0.5 + 0.5 × component.
      const float a = random.Float() * 2.0f * kPi;
      // Angle 0 is stored as (1, 0.5) and half a turn as (0, 0.5); a reader has to undo this with
      // 2 × value − 1. Blue takes a second draw per pixel, after the angle's.
      image.At(x, y) = {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a), random.Float(), 1.0f};
    }
  return image;
}

texImage texDrawRadialFlash() {
  texImage image(512, 512);
  image.Generate([](float u, float v) {
    const float dx = (u - 0.5f) * 2.0f, dy = (v - 0.5f) * 2.0f;
    const float r = std::min(1.4142f, std::sqrt(dx * dx + dy * dy));
    const float core = std::exp(-r * r * 3.0f);
    const texColour c = texMix({0.70f, 0.82f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, core);
    // Alpha stays above 0.45, so the flash tints the whole quad: 1 at the centre, about 0.48 at
    // the middle of an edge.
    return texColour{c.r, c.g, c.b, texClamp01(0.45f + 0.55f * core)};
  });
  return image;
}

texImage texDrawLogo(const texFont& font) {
  const int w = 1024, h = 320;
  const std::string text = "vexal";
  const float width = font.Measure(text);
  texImage mask(w, h, {0.0f, 0.0f, 0.0f, 0.0f});
  font.DrawMask(mask, text, (static_cast<float>(w) - width) * 0.5f, 230.0f);
  // The copy is blurred while `mask` stays sharp, because the loop below needs both: the soft one
  // for the halo, the crisp one for the letters.
  texImage glow = mask;
  glow.Blur(10, 3);
  texImage image(w, h, {0.0f, 0.0f, 0.0f, 0.0f});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The gain strengthens the thinned-out blur: coverage 0.5 becomes 0.8, and from 0.625 up it
      // is full.
      const float g = texClamp01(glow.At(x, y).a * 1.6f);
      if (g > 0.0f) image.BlendOver(x, y, {0.25f, 0.55f, 1.0f, 0.8f}, g);
      const float letter = mask.At(x, y).a;
      if (letter > 0.0f) {
        const float t = static_cast<float>(y) / static_cast<float>(h);
        // The gradient runs over the picture's height, not the letters': white at the top, and
        // fully cyan from about row 246 of 320, where t × 1.3 reaches 1.
        const texColour fill = texMix({1.0f, 1.0f, 1.0f, 1.0f}, {0.35f, 0.9f, 1.0f, 1.0f}, texClamp01(t * 1.3f));
        image.BlendOver(x, y, fill, letter);
      }
    }
  return image;
}

texImage texDrawParticleSpot() {
  texImage image(128, 128);
  image.Generate([](float u, float v) {
    const float dx = (u - 0.5f) * 2.0f, dy = (v - 0.5f) * 2.0f;
    const float r2 = dx * dx + dy * dy;
    const float core = std::exp(-r2 * 24.0f);
    const float halo = std::exp(-r2 * 4.0f) * 0.45f;
    // Each product is one streak, thin along the axis with factor 40 and long along the one with
    // 2.5. The first is the upright ray, the second the level one; at the centre both are 1 and
    // the half brings their sum back to 1.
    const float rays = (std::exp(-std::fabs(dx) * 40.0f) * std::exp(-std::fabs(dy) * 2.5f) +
                        std::exp(-std::fabs(dy) * 40.0f) * std::exp(-std::fabs(dx) * 2.5f)) * 0.5f;
    // The edges are passed in falling order, so the step runs downward: 1 up to radius 0.8, 0 from
    // radius 1.
    const float edge = texSmoothstep(1.0f, 0.8f, std::sqrt(r2));  // nothing at the quad's border
    const float a = texClamp01((core + halo + rays) * edge);
    // Colour premultiplied by the coverage: black where the spot ends, so it looks the same
    // whether it is blended by its alpha or added.
    return texColour{a, 0.93f * a, (0.75f + 0.25f * core) * a, a};
  });
  return image;
}

texImage texDrawNoise64() {
  texImage image(64, 64);
  image.Generate([](float u, float v) {
    // The picture has to tile, so the span of u * 4 and v * 4 matches the second 4 in the call.
    // Change them together.
    const float a = texFbm2(u * 4.0f, v * 4.0f, 4, 4, 11u);
    const float b = texFbm2(u * 4.0f + 1.7f, v * 4.0f + 9.2f, 4, 4, 23u);
    // Stretches the middle of the noise range over 0 … 1: 0.25 and below become 0, about 0.78 and
    // above become 1.
    const float value = texClamp01((b - 0.25f) * 1.9f);
    return texHsv(a * 1.6f, 0.85f, 0.15f + 0.85f * value);
  });
  return image;
}

texImage texDrawSnailShell() {
  texImage image(512, 512);
  // A logarithmic spiral: each whorl is `growth` times wider than the one inside it.
  const float growth = std::log(2.4f);
  image.Generate([&](float u, float v) {
    const float dx = (u - 0.5f) * 2.0f, dy = (v - 0.5f) * 2.0f;
    // The small offset keeps the logarithm below finite at the very centre.
    const float r = std::sqrt(dx * dx + dy * dy) + 1e-4f;
    const float theta = std::atan2(dy, dx);
    // Rises by 1 whenever r grows 2.4 times: at theta 0, r = 0.02 gives 0 and r = 0.048 gives 1.
    // Subtracting the angle turns rings into a spiral. Where atan2 jumps from π to −π the value
    // changes by exactly 1, which Fract removes, so the bands show no seam.
    const float whorl = std::log(r / 0.02f) / growth - theta / (2.0f * kPi);
    const float band = Fract(whorl);
    // At the same jump the floor goes up by 1 while the angle term drops by 1, so `turn` runs on
    // smoothly.
    const float turn = std::floor(whorl) + theta / (2.0f * kPi);  // distance along the spiral, in turns
    // Rounded whorls: bright in the middle of each band, a dark suture between them.
    const float bulge = std::pow(std::sin(band * kPi), 0.45f);
    const float suture = texSmoothstep(0.0f, 0.08f, band) * texSmoothstep(1.0f, 0.92f, band);
    // Growth ridges across the whorl and colour bands that follow it.
    const float ridges = 0.82f + 0.18f * std::sin(turn * 2.0f * kPi * 28.0f);
    const float stripes = 0.5f + 0.5f * std::sin(band * 2.0f * kPi * 2.0f + turn * 3.0f);
    const float speckle = texFbm2(u * 30.0f, v * 30.0f, 3, 0, 5u);
    texColour shell = texMix({0.55f, 0.18f, 0.05f, 1.0f}, {1.0f, 0.75f, 0.35f, 1.0f}, stripes);
    shell = texMix(shell, texHsv(0.55f + 0.12f * turn, 0.7f, 0.95f), 0.3f);
    shell = texMix(shell, {1.0f, 0.95f, 0.85f, 1.0f}, texSmoothstep(0.7f, 0.95f, band) * 0.5f);
    // The 0.25 keeps the sutures dim instead of black.
    shell = texScale(shell, (0.25f + 0.75f * bulge * suture) * ridges * (0.8f + 0.4f * speckle));
    const float outside = texSmoothstep(0.9f, 0.96f, r);
    const texColour sea = texMix({0.02f, 0.25f, 0.35f, 1.0f}, {0.3f, 0.05f, 0.4f, 1.0f},
                                 texFbm2(u * 5.0f, v * 5.0f, 4, 0, 17u));
    return texMix(shell, sea, outside);
  });
  return image;
}

texImage texDrawDofRadial() {
  texImage image(256, 256);
  image.Generate([](float u, float v) {
    const float dx = (u - 0.5f) * 2.0f, dy = (v - 0.5f) * 2.0f;
    // Divided by the corner distance, so the fade reaches black only in the corners.
    const float r = std::sqrt(dx * dx + dy * dy) / 1.4142f;
    const float g = 1.0f - texSmoothstep(0.0f, 1.0f, r);
    return texColour{g, g, g, 1.0f};
  });
  return image;
}

texImage texDrawVignette() {
  texImage image(512, 512);
  image.Generate([](float u, float v) {
    const float dx = (u - 0.5f) * 2.0f, dy = (v - 0.5f) * 2.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    // Black whose alpha does the darkening: clear up to radius 0.55. The corners, at 1.414, stop
    // just short of the full 0.92.
    return texColour{0.0f, 0.0f, 0.0f, texSmoothstep(0.55f, 1.45f, r) * 0.92f};
  });
  return image;
}

texImage texDrawDirtyLens() {
  texImage image(1280, 720);
  image.Generate([](float u, float v) {
    const float haze = texFbm2(u * 5.0f, v * 3.0f, 5, 0, 91u);
    const float h = texSmoothstep(0.45f, 0.8f, haze) * 0.08f;
    return texColour{h, h * 0.95f, h * 0.9f, 1.0f};
  });
  // One generator feeds the three loops in turn, so an extra draw in one of them shifts every spot
  // that follows.
  texRandom random(2024u);
  for (int i = 0; i < 140; ++i) {  // soft smudges
    const float x = random.Range(0.0f, 1280.0f), y = random.Range(0.0f, 720.0f);
    const float radius = random.Range(12.0f, 90.0f);
    const texColour tint = texHsv(random.Range(0.5f, 0.7f), random.Range(0.0f, 0.3f), 1.0f);
    image.AddSpot(x, y, radius, tint, random.Range(0.02f, 0.10f));
  }
  for (int i = 0; i < 8; ++i) {  // finger wipes: arcs of faint spots
    const float cx = random.Range(100.0f, 1180.0f), cy = random.Range(100.0f, 620.0f);
    const float radius = random.Range(80.0f, 260.0f), start = random.Range(0.0f, 6.28f);
    for (int k = 0; k < 60; ++k) {
      // Sixty steps of 0.025 sweep about 85 degrees. Even at radius 260 the spots lie 6.5 pixels
      // apart, less than their radius of 10, so they merge into a streak.
      const float a = start + static_cast<float>(k) * 0.025f;
      image.AddSpot(cx + std::cos(a) * radius, cy + std::sin(a) * radius, 10.0f, {1.0f, 1.0f, 1.0f, 1.0f}, 0.03f);
    }
  }
  for (int i = 0; i < 600; ++i) {  // dust specks
    const float x = random.Range(0.0f, 1280.0f), y = random.Range(0.0f, 720.0f);
    image.AddSpot(x, y, random.Range(1.2f, 4.0f), {1.0f, 0.97f, 0.9f, 1.0f}, random.Range(0.15f, 0.55f));
  }
  return image;
}

texImage texDrawBokehPentagon() {
  texImage image(128, 128);
  const float sector = 2.0f * kPi / 5.0f;
  // Distance from the centre to an edge. The corners lie at 0.78 / cos 36° ≈ 0.96, still inside
  // the picture.
  const float apothem = 0.78f;
  image.Generate([&](float u, float v) {
    const float px = (u - 0.5f) * 2.0f, py = (v - 0.5f) * 2.0f;
    // Distance along the nearest edge normal of a point-up pentagon: fold the angle into
    // the sector around that normal.
    const float a = std::atan2(px, -py) - sector * 0.5f;
    // Subtracts the nearest whole sector, leaving −36 … 36 degrees: 100 degrees becomes 28. One
    // edge test then serves all five sides.
    const float local = a - sector * std::floor(a / sector + 0.5f);
    const float d = std::sqrt(px * px + py * py) * std::cos(local);
    const float inside = texSmoothstep(apothem + 0.02f, apothem - 0.02f, d);
    const float rim = texSmoothstep(apothem - 0.25f, apothem, d);
    const float g = inside * (0.7f + 0.3f * rim);
    return texColour{g, g, g, 1.0f};
  });
  return image;
}

texImage texDrawParticleDot() {
  texImage image(64, 64);
  image.Generate([](float u, float v) {
    const float dx = (u - 0.5f) * 2.0f, dy = (v - 0.5f) * 2.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    // The power pulls the falloff inward: a step value of 0.5 becomes about 0.35.
    const float g = std::pow(texSmoothstep(1.0f, 0.1f, r), 1.5f);
    return texColour{g, g, g, 1.0f};
  });
  return image;
}
