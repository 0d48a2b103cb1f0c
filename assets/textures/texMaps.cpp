// Maps of the scene materials and the sky cube.
#include <algorithm>
#include <cmath>

#include "assets/textures/texNoise.h"
#include "assets/textures/texPictures.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The result is the distance above the next lower integer, also for negative input: -0.25 gives
// 0.75. HullHeight needs this when it is sampled just outside the picture.
float Fract(float v) { return v - std::floor(v); }

// The direction on the unit sphere that an equirectangular (u, v) stands for, so spheres
// textured with these maps have no seam in the noise.
void SphereDirection(float u, float v, float& x, float& y, float& z) {
  // v = 0 is the pole at y = 1 and v = 0.5 the equator; u = 0.25 on the equator points along +z.
  // Both ends of u give the same direction.
  const float lon = u * 2.0f * kPi, lat = (0.5f - v) * kPi;
  x = std::cos(lat) * std::cos(lon);
  y = std::sin(lat);
  z = std::cos(lat) * std::sin(lon);
}

texColour Ramp(const texColour* stops, int count, float t) {
  t = texClamp01(t) * static_cast<float>(count - 1);
  // At t = 1 the index would be the last stop and i + 1 would read past the array; the limit uses
  // the last pair with a fraction of 1 instead.
  const int i = std::min(count - 2, static_cast<int>(t));
  return texMix(stops[i], stops[i + 1], t - static_cast<float>(i));
}

}  // namespace

texImage texDrawSunSurface() {
  texImage image(512, 256);
  const texColour stops[4] = {{0.55f, 0.10f, 0.0f, 1}, {1.0f, 0.45f, 0.05f, 1}, {1.0f, 0.85f, 0.35f, 1},
                              {1.0f, 1.0f, 0.9f, 1}};
  image.Generate([&](float u, float v) {
    float x, y, z;
    SphereDirection(u, v, x, y, z);
    // A coarse noise shifts the sampling point of the finer one along x, which bends its blobs
    // into streaks.
    const float warp = texFbm3(x * 2.0f, y * 2.0f, z * 2.0f, 3, 3u);
    const float f = texFbm3(x * 7.0f + warp * 2.0f, y * 7.0f, z * 7.0f, 5, 7u);
    // Stretches the middle of the noise range over the ramp: f = 0.25 gives the darkest stop, and
    // from about 0.81 on the brightest is reached.
    return Ramp(stops, 4, (f - 0.25f) * 1.8f);
  });
  return image;
}

texImage texDrawPlanetRock() {
  texImage image(512, 256);
  const texColour stops[4] = {{0.18f, 0.14f, 0.12f, 1}, {0.42f, 0.33f, 0.27f, 1}, {0.62f, 0.55f, 0.48f, 1},
                              {0.85f, 0.82f, 0.78f, 1}};
  image.Generate([&](float u, float v) {
    float x, y, z;
    SphereDirection(u, v, x, y, z);
    // Folding the noise at 0.5 makes sharp crests: a value of 0.5 gives 1, while 0 and 1 both give
    // 0. With the detail added, the sum runs from -0.1 to 1.0, and Ramp clamps the low end.
    const float ridge = 1.0f - std::fabs(texFbm3(x * 3.0f, y * 3.0f, z * 3.0f, 5, 13u) * 2.0f - 1.0f);
    const float detail = texFbm3(x * 16.0f, y * 16.0f, z * 16.0f, 3, 17u);
    return Ramp(stops, 4, ridge * 0.8f + detail * 0.3f - 0.1f);
  });
  return image;
}

texImage texDrawPlanetGas() {
  texImage image(512, 256);
  const texColour stops[5] = {{0.05f, 0.15f, 0.35f, 1}, {0.15f, 0.45f, 0.65f, 1}, {0.85f, 0.85f, 0.75f, 1},
                              {0.30f, 0.65f, 0.70f, 1}, {0.08f, 0.25f, 0.45f, 1}};
  image.Generate([&](float u, float v) {
    float x, y, z;
    SphereDirection(u, v, x, y, z);
    const float turbulence = texFbm3(x * 4.0f, y * 4.0f, z * 4.0f, 4, 29u);
    // y alone would give level bands, about four and a half cycles from pole to pole. The
    // turbulence shifts the phase by up to 5 radians and makes them swirl. Each cycle runs up the
    // colour stops and back again.
    const float bands = 0.5f + 0.5f * std::sin(y * 14.0f + turbulence * 5.0f);
    return Ramp(stops, 5, bands);
  });
  return image;
}

texImage texDrawStarfield() {
  texImage image(1024, 512);
  image.Generate([](float u, float v) {
    float x, y, z;
    SphereDirection(u, v, x, y, z);
    const float n = texFbm3(x * 2.5f, y * 2.5f, z * 2.5f, 5, 41u);
    const float m = texFbm3(x * 3.0f + 5.0f, y * 3.0f, z * 3.0f, 4, 43u);
    const float cloud = texSmoothstep(0.5f, 0.8f, n) * 0.12f;
    // m moves the tint from blue to red: at m = 0 red is 0.6 and blue 1.2 times the cloud, at m =
    // 1 they are 1.4 and 0.8.
    return texColour{cloud * (0.6f + 0.8f * m), cloud * 0.3f, cloud * (1.2f - 0.4f * m), 1.0f};
  });
  // The fixed seed repeats the same sky. The stars share one stream, so an extra draw inside the
  // loop would move all the later ones.
  texRandom random(777u);
  for (int i = 0; i < 2500; ++i) {
    const float x = random.Range(0.0f, 1024.0f), y = random.Range(0.0f, 512.0f);
    // The sixth power keeps bright stars rare: b passes 0.5 only when the draw is above about
    // 0.89. The same b sets size and strength, so bright stars are also larger.
    const float b = std::pow(random.Float(), 6.0f);
    const texColour c = texHsv(random.Range(0.55f, 0.7f), random.Range(0.0f, 0.4f), 1.0f);
    image.AddSpot(x, y, 0.8f + 1.6f * b, c, 0.3f + 1.2f * b);
  }
  return image;
}

texImage texDrawMoss() {
  texImage image(512, 512);
  image.Generate([](float u, float v) {
    // Each period equals the scale of its coordinates, 8 and 32, so the picture tiles. Changing
    // one of the two alone would open a seam.
    const float a = texFbm2(u * 8.0f, v * 8.0f, 5, 8, 51u);
    const float b = texFbm2(u * 32.0f, v * 32.0f, 3, 32, 53u);
    const texColour low{0.05f, 0.08f, 0.04f, 1}, high{0.22f, 0.35f, 0.12f, 1}, earth{0.20f, 0.14f, 0.09f, 1};
    texColour c = texMix(low, high, texClamp01(a * 1.6f - 0.3f));
    c = texMix(c, earth, texSmoothstep(0.55f, 0.7f, b) * 0.6f);
    return texScale(c, 0.8f + 0.4f * b);
  });
  return image;
}

texImage texDrawShroomCap() {
  texImage image(256, 256);
  // u runs around the cap, v from its top (0) to its rim (1); white spots on a pale skin,
  // dark gills towards the rim.
  image.Generate([](float u, float v) {
    const float cells = 7.0f;
    float spot = 0.0f;
    const float cx = u * cells, cy = v * cells * 0.6f;
    const int ix = static_cast<int>(std::floor(cx)), iy = static_cast<int>(std::floor(cy));
    // A spot centre lies 0.2 to 0.8 into its cell and its radius is at most 0.38, so it reaches at
    // most 0.18 into a neighbour. The surrounding 3 by 3 cells are therefore enough.
    for (int oy = -1; oy <= 1; ++oy)
      for (int ox = -1; ox <= 1; ++ox) {
        // Wrapping the column makes spots that cross u = 1 continue at u = 0; the second modulo
        // turns -1 into 6. px keeps the unwrapped column so that the distance to the spot stays
        // right.
        const int gx = ((ix + ox) % 7 + 7) % 7, gy = iy + oy;
        const float px = static_cast<float>(ix + ox) + 0.2f + 0.6f * texHashFloat(gx, gy, 0, 61u);
        const float py = static_cast<float>(gy) + 0.2f + 0.6f * texHashFloat(gx, gy, 1, 61u);
        const float size = 0.18f + 0.2f * texHashFloat(gx, gy, 2, 61u);
        const float d = std::sqrt((cx - px) * (cx - px) + (cy - py) * (cy - py));
        // Falling edges: full white within 70% of the radius, fading to nothing at the rim. The
        // maximum merges touching spots.
        spot = std::max(spot, texSmoothstep(size, size * 0.7f, d));
      }
    const float grain = texFbm2(u * 24.0f, v * 24.0f, 3, 24, 67u);
    texColour skin = texScale({0.95f, 0.85f, 0.9f, 1}, 0.75f + 0.3f * grain);
    skin = texMix(skin, {1.0f, 1.0f, 1.0f, 1}, spot);
    // A whole number of waves, 48, lets the gills meet at u = 1. They set in at v = 0.82 and are
    // mixed in last, so they cover spots near the rim.
    const float gills = texSmoothstep(0.82f, 0.95f, v) * (0.6f + 0.4f * std::sin(u * 2.0f * kPi * 48.0f));
    return texMix(skin, {0.25f, 0.15f, 0.2f, 1}, gills);
  });
  return image;
}

texImage texDrawShroomStem() {
  texImage image(256, 256);
  image.Generate([](float u, float v) {
    // Noise sampled 16 times more densely across u than along v is drawn out into long fibres.
    const float fibres = texFbm2(u * 64.0f, v * 4.0f, 4, 0, 71u);
    const float g = 0.75f + 0.25f * fibres;
    return texColour{g * 0.95f, g * 0.92f, g * 0.82f, 1.0f};
  });
  return image;
}

texImage texDrawSand() {
  texImage image(512, 512);
  image.Generate([](float u, float v) {
    const float warp = texFbm2(u * 4.0f, v * 4.0f, 4, 4, 81u);
    // 24 whole waves down the picture, bent by a warp that tiles with period 4, so opposite edges
    // meet.
    const float ripples = 0.5f + 0.5f * std::sin((v * 24.0f + warp * 3.0f) * 2.0f * kPi);
    // At this picture size the casts give back the pixel's own column and row, so each pixel gets
    // its own grain; another size needs another factor.
    const float grain = texHashFloat(static_cast<int>(u * 512.0f), static_cast<int>(v * 512.0f), 0, 83u);
    const texColour c = texMix({0.45f, 0.33f, 0.22f, 1}, {0.78f, 0.62f, 0.42f, 1}, ripples * 0.6f + warp * 0.4f);
    return texScale(c, 0.9f + 0.2f * grain);
  });
  return image;
}

namespace {

// Height of the hull plating: 0 in the seams between panels and at rivets, 1 on the plates.
float HullHeight(float u, float v) {
  const float pu = Fract(u * 4.0f), pv = Fract(v * 8.0f);
  // Four panels across and eight down. The widths 0.02 and 0.04 are fractions of a panel, and both
  // come to 0.005 of the picture, so seams are equally wide in both directions.
  const float seam = std::min(texSmoothstep(0.0f, 0.02f, std::min(pu, 1.0f - pu)),
                              texSmoothstep(0.0f, 0.04f, std::min(pv, 1.0f - pv)));
  const float ru = Fract(u * 32.0f) - 0.5f, rv = pv - 0.1f;
  // ru counts in 1/32 of the width and rv in 1/8 of the height, a ratio of 1 to 4; its square,
  // about 0.06, makes the rivets round. There are eight per panel, in a row a tenth of the way
  // down.
  const float rivet = texSmoothstep(0.02f, 0.05f, std::sqrt(ru * ru * 0.06f + rv * rv));
  // A rivet lowers the height to 0.4 at most; the seams alone reach 0.
  return seam * (0.4f + 0.6f * rivet);
}

}  // namespace

texImage texDrawHullPanels() {
  texImage image(512, 512);
  image.Generate([](float u, float v) {
    const float h = HullHeight(u, v);
    // Numbers the panels 0 to 31 row by row, so that one hash gives a whole panel its tone: u =
    // 0.6, v = 0.3 is column 2, row 2, panel 10.
    const int panel = static_cast<int>(u * 4.0f) + 4 * static_cast<int>(v * 8.0f);
    const float tone = 0.55f + 0.2f * texHashFloat(panel, 0, 0, 91u);
    const float scratches = texFbm2(u * 90.0f, v * 6.0f, 3, 0, 93u);
    const float g = tone * (0.35f + 0.65f * h) * (0.85f + 0.25f * scratches);
    return texColour{g * 0.92f, g * 0.95f, g, 1.0f};
  });
  return image;
}

// Derives the normals from the same HullHeight that shades the panels, so relief and painted seams
// line up; a change there affects both pictures.
texImage texDrawHullNormals() {
  texImage image(512, 512);
  const float step = 1.0f / 512.0f;
  image.Generate([&](float u, float v) {
    // The difference between the pixels on either side gives the slope, and 2 sets how strong the
    // relief looks. Samples beyond the border wrap round through Fract, so the normals tile too.
    const float dx = (HullHeight(u + step, v) - HullHeight(u - step, v)) * 2.0f;
    const float dy = (HullHeight(u, v + step) - HullHeight(u, v - step)) * 2.0f;
    const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
    // Packs -1 to 1 into 0 to 1. A flat plate gives (0.5, 0.5, 1); a slope of dx = 1 gives red
    // 0.15 and blue 0.85.
    return texColour{0.5f - 0.5f * dx / len, 0.5f - 0.5f * dy / len, 0.5f + 0.5f / len, 1.0f};
  });
  return image;
}

texImage texDrawHullGlow() {
  texImage image(512, 512);
  image.Generate([](float u, float v) {
    // Two rows of windows and a bright ring of lights near the rim.
    const float row = Fract(v * 8.0f);
    const int band = static_cast<int>(v * 8.0f);
    float g = 0.0f;
    if (band == 3 || band == 5) {
      const float w = Fract(u * 24.0f);
      // One hash per window, with the band as second coordinate so the two rows differ. About
      // three in ten windows stay dim at 0.15.
      const float lit = texHashFloat(static_cast<int>(u * 24.0f), band, 0, 97u) > 0.3f ? 1.0f : 0.15f;
      g = texSmoothstep(0.15f, 0.2f, w) * texSmoothstep(0.85f, 0.8f, w) * texSmoothstep(0.3f, 0.35f, row) *
          texSmoothstep(0.7f, 0.65f, row) * lit;
    }
    texColour c = texScale({1.0f, 0.8f, 0.45f, 1.0f}, g);
    // Brightest in the middle of the band and 0 at both its borders, so the ring ends without a
    // hard line.
    if (band == 6) c = texAdd(c, texScale({0.4f, 0.9f, 1.0f, 1.0f}, texSmoothstep(0.5f, 0.0f, std::fabs(row - 0.5f))));
    return c;
  });
  return image;
}

texImage texDrawFloorTiles() {
  texImage image(512, 512);
  image.Generate([](float u, float v) {
    const float tu = Fract(u * 8.0f), tv = Fract(v * 8.0f);
    // Distance to the nearest tile border, 0 to 0.5; the groove is black at the border and reaches
    // full tone at 0.05.
    const float edge = std::min(std::min(tu, 1.0f - tu), std::min(tv, 1.0f - tv));
    const float groove = texSmoothstep(0.0f, 0.05f, edge);
    const int tile = static_cast<int>(u * 8.0f) + 8 * static_cast<int>(v * 8.0f);
    const float tone = 0.25f + 0.15f * texHashFloat(tile, 0, 0, 101u);
    const float stain = texFbm2(u * 6.0f, v * 6.0f, 4, 6, 103u);
    const float g = tone * groove * (0.7f + 0.5f * stain);
    return texColour{g * 0.8f, g * 0.95f, g * 1.05f, 1.0f};
  });
  return image;
}

texImage texDrawChrome() {
  texImage image(256, 256);
  const texColour stops[5] = {{0.95f, 0.97f, 1.0f, 1}, {0.45f, 0.55f, 0.75f, 1}, {0.15f, 0.12f, 0.2f, 1},
                              {0.85f, 0.65f, 0.45f, 1}, {1.0f, 0.95f, 0.85f, 1}};
  image.Generate([&](float u, float v) {
    // Three whole waves across make the left and right edges meet. Near the top and bottom v +
    // wobble can leave 0 to 1, where Ramp holds the end colours.
    const float wobble = 0.04f * std::sin(u * 2.0f * kPi * 3.0f);
    return Ramp(stops, 5, v + wobble);
  });
  return image;
}

texImage texDrawBladeMask() {
  texImage image(64, 64);
  image.Generate([](float u, float v) {
    // The blade narrows from its root (v = 1) to the tip (v = 0), slightly ragged.
    const float half = 0.5f * std::pow(v, 0.7f) * (0.85f + 0.15f * std::sin(v * 40.0f));
    // A hard edge without partial values. At v = 0.5 half is about 0.30, so roughly 61% of the row
    // is white.
    const float g = std::fabs(u - 0.5f) < half ? 1.0f : 0.0f;
    return texColour{g, g, g, 1.0f};
  });
  return image;
}

// Draws one cube face, numbered 0 to 5 as +x, -x, +y, -y, +z, -z. The colour depends on the
// direction alone, so neighbouring faces agree along shared edges: the right edge of face 4 and
// the left edge of face 0 are both (1, -b, 1).
texImage texDrawSkyFace(int face, int size) {
  texImage image(size, size);
  image.Generate([&](float s, float t) {
    const float a = s * 2.0f - 1.0f, b = t * 2.0f - 1.0f;
    float x = 0, y = 0, z = 0;
    switch (face) {
      case 0: x = 1.0f; y = -b; z = -a; break;
      case 1: x = -1.0f; y = -b; z = a; break;
      case 2: x = a; y = 1.0f; z = b; break;
      case 3: x = a; y = -1.0f; z = -b; break;
      case 4: x = a; y = -b; z = 1.0f; break;
      default: x = -a; y = -b; z = -1.0f; break;
    }
    // Points on the cube lie up to √3 from the centre; without unit length the cube's shape would
    // show in the gradient and the light.
    const float len = std::sqrt(x * x + y * y + z * z);
    x /= len;
    y /= len;
    z /= len;
    // Dusk above a dark horizon, nebula clouds and a scatter of stars.
    const texColour zenith{0.02f, 0.03f, 0.12f, 1}, horizon{0.45f, 0.22f, 0.35f, 1}, ground{0.03f, 0.02f, 0.03f, 1};
    // Each half passes a non-negative base, since a fractional power of a negative number is NaN.
    // The root makes the colour change fastest near the horizon: y = 0.25 is already halfway to
    // the zenith.
    texColour c = y >= 0.0f ? texMix(horizon, zenith, std::pow(y, 0.5f)) : texMix(horizon, ground, std::pow(-y, 0.4f));
    const float n = texFbm3(x * 3.0f, y * 3.0f, z * 3.0f, 5, 111u);
    // Clouds fade in from y = -0.25 and are full from y = 0.25, which keeps them off most of the
    // ground.
    const float cloud = texSmoothstep(0.5f, 0.75f, n) * texClamp01(y * 2.0f + 0.5f);
    c = texAdd(c, texScale({0.35f, 0.15f, 0.6f, 1}, cloud * 0.8f));
    // std::floor keeps the cells equally large; a plain cast would merge the two on either side of
    // 0.
    const float cell = texHashFloat(static_cast<int>(std::floor(x * 180.0f)), static_cast<int>(std::floor(y * 180.0f)),
                                    static_cast<int>(std::floor(z * 180.0f)), 113u);
    // About 0.4% of the cells hold a star; the factor 250 spreads the narrow range above 0.996
    // over brightness 0 to 1.
    if (cell > 0.996f && y > -0.05f) c = texAdd(c, texScale({1.0f, 1.0f, 1.0f, 1}, (cell - 0.996f) * 250.0f));
    // A warm light low on one side: the reflections get a hot spot to streak.
    const float sun = std::max(0.0f, x * 0.6f + y * 0.3f + z * 0.74f);
    c = texAdd(c, texScale({1.0f, 0.7f, 0.4f, 1}, std::pow(sun, 64.0f) * 3.0f));
    return c;
  });
  return image;
}
