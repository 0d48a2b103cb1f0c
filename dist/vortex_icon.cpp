// vortex-icon: draws the desktop icon, the logo's lettering on a dark tile with a swirl of light.
//   vortex-icon <size> <file.png>
// The "v" is set in the logo's own font with the logo's fill and glow, so menu and demo match.
// Each icon is drawn at four times its size and halved twice, which antialiases the tile's
// rounded edge and keeps the small sizes crisp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/textures/texCatalogue.h"
#include "assets/textures/texFont.h"
#include "assets/textures/texImage.h"
#include "assets/textures/texWrite.h"

namespace {

constexpr int kSupersample = 4;
constexpr int kMinSize = 16;
constexpr int kMaxSize = 1024;

// The logo's colours (the lettering of vexal.png).
constexpr texColour kGlowColour{0.25f, 0.55f, 1.0f, 0.8f};
constexpr texColour kFillTop{1.0f, 1.0f, 1.0f, 1.0f};
constexpr texColour kFillBottom{0.35f, 0.9f, 1.0f, 1.0f};

int Fail(const std::string& message) {
  std::fprintf(stderr, "vortex-icon: %s\n", message.c_str());
  return 1;
}

// Coverage of a rounded square filling `size` pixels with a margin, one pixel of soft edge.
float TileCoverage(float x, float y, float size) {
  const float margin = size * 0.03f, radius = size * 0.22f;
  const float half = size * 0.5f - margin;
  const float qx = std::fabs(x - size * 0.5f) - (half - radius);
  const float qy = std::fabs(y - size * 0.5f) - (half - radius);
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
  return texClamp01(0.5f - (outside - radius));
}

// The dark tile with three spiral arms of light turning in towards the centre.
void DrawTile(texImage& image) {
  const float size = static_cast<float>(image.Width());
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float coverage = TileCoverage(px, py, size);
      if (coverage <= 0.0f) continue;
      const float dx = (px - size * 0.5f) / (size * 0.5f), dy = (py - size * 0.5f) / (size * 0.5f);
      const float r = std::sqrt(dx * dx + dy * dy);
      texColour c = texMix({0.10f, 0.16f, 0.38f, 1.0f}, {0.02f, 0.03f, 0.09f, 1.0f}, texClamp01(r));
      const float angle = std::atan2(dy, dx);
      const float arm = 0.5f + 0.5f * std::cos(3.0f * angle + 5.0f * std::log(r + 0.08f));
      const float band = std::exp(-std::pow((r - 0.55f) / 0.32f, 2.0f));
      c = texAdd(c, texScale(kGlowColour, 0.55f * std::pow(arm, 4.0f) * band));
      image.BlendOver(x, y, c, coverage);
    }
}

// The glyph's coverage centred in a mask of the image's size.
bool DrawGlyphMask(texImage& mask, std::string& error) {
  const int size = mask.Width();
  texFont font;
  const std::filesystem::path file = texFindFontFile(kTexFontPattern);
  if (file.empty()) {
    error = std::string("no font matches \"") + kTexFontPattern + "\"";
    return false;
  }
  if (!font.Open(file, size, error)) return false;
  // Drawn once anywhere, then moved so that its inked box sits in the middle.
  texImage scratch(size * 2, size * 2, {0.0f, 0.0f, 0.0f, 0.0f});
  font.DrawMask(scratch, "v", static_cast<float>(size) * 0.5f, static_cast<float>(size) * 1.5f);
  int x0 = scratch.Width(), y0 = scratch.Height(), x1 = -1, y1 = -1;
  for (int y = 0; y < scratch.Height(); ++y)
    for (int x = 0; x < scratch.Width(); ++x)
      if (scratch.At(x, y).a > 0.0f) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < 0) {
    error = "the font " + file.string() + " draws nothing for the lettering";
    return false;
  }
  // One em is the tile's side, so the bold "v" stands about half the tile high.
  const int offX = (size - (x1 - x0 + 1)) / 2 - x0, offY = (size - (y1 - y0 + 1)) / 2 - y0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const int tx = x + offX, ty = y + offY;
      if (tx >= 0 && ty >= 0 && tx < size && ty < size) mask.At(tx, ty).a = scratch.At(x, y).a;
    }
  return true;
}

// The logo's treatment of the lettering: a blue glow under a white-to-cyan fill.
void DrawLettering(texImage& image, const texImage& mask) {
  const int size = image.Width();
  texImage glow = mask;
  glow.Blur(std::max(1, size / 40), 3);
  int top = size, bottom = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (mask.At(x, y).a > 0.0f) top = std::min(top, y), bottom = std::max(bottom, y);
  const float span = static_cast<float>(std::max(1, bottom - top));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float g = texClamp01(glow.At(x, y).a * 1.6f);
      if (g > 0.0f) image.BlendOver(x, y, kGlowColour, g);
      const float letter = mask.At(x, y).a;
      if (letter > 0.0f) {
        const float t = static_cast<float>(y - top) / span;
        image.BlendOver(x, y, texMix(kFillTop, kFillBottom, texClamp01(t * 1.3f)), letter);
      }
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: vortex-icon <size> <file.png>");
  char* end = nullptr;
  const long size = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || size < kMinSize || size > kMaxSize)
    return Fail("the size must be a whole number of pixels from " + std::to_string(kMinSize) + " to " +
                std::to_string(kMaxSize));
  const int canvas = static_cast<int>(size) * kSupersample;
  texImage image(canvas, canvas, {0.0f, 0.0f, 0.0f, 0.0f});
  DrawTile(image);
  texImage mask(canvas, canvas, {0.0f, 0.0f, 0.0f, 0.0f});
  std::string error;
  if (!DrawGlyphMask(mask, error)) return Fail(error);
  DrawLettering(image, mask);
  for (int step = 1; step < kSupersample; step *= 2) image = texHalve(image);
  if (!texWritePng(argv[2], image, 4, error)) return Fail(error);
  return 0;
}
