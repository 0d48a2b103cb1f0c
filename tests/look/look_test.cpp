// The shader programs over the generated content: every window of the sequence (and a
// flash and the closing fade) drawn headless at a tiny size. Every HDR target that the
// programs write stays finite (no NaN or infinity), the validation layer reports nothing,
// the scene's depth view is the positive linear view depth, the pictures are neither black
// nor blown out, and the same frame drawn again is the same.
//
// VORTEX_LOOK_OUT=<folder> writes each frame and the scene's colour, glow, depth and motion views
// as PNG there (at VORTEX_LOOK_SIZE=WxH, default the test size), for looking at them.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/sysHeadless.h"
#include "fx2d/fx2dDepth.h"
#include "gfx/fxRenderToTexture.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysTM.h"
#include "platform/sysMessageBox.h"

namespace {

namespace fs = std::filesystem;

struct LookSize {
  int w = 64;
  int h = 36;
};

LookSize SizeFromEnvironment() {
  LookSize size;
  if (const char* s = std::getenv("VORTEX_LOOK_SIZE")) {
    int w = 0, h = 0;
    if (std::sscanf(s, "%dx%d", &w, &h) == 2 && w >= 16 && h >= 16 && w <= 4096 && h <= 4096) size = {w, h};
  }
  return size;
}

// The moments looked at: a few per window, a strobe, and the closing fade.
struct Moment {
  int64_t ms;
  const char* what;
  bool bBlack;  // the closing fade's end
};

const Moment kMoments[] = {
    {1500, "kaleidoscope", false},      {5200, "kaleidoscope logo", false},
    {9500, "kaleidoscope quads", false}, {12810, "sun under the flash", false},
    {15000, "sun", false},              {21000, "sun", false},
    {27000, "hypercube", false},        {35000, "hypercube backwards", false},
    {39210, "shroom strobe", false},    {44000, "shroom", false},
    {53000, "ufo", false},              {60000, "ufo", false},
    {65500, "alien", false},            {69500, "alien", false},
    {74000, "greets", false},           {79000, "greets", false},
    {82600, "closing fade", false},     {85500, "end of the fade", true},
};

constexpr int64_t kFrameMs = 17;

struct Stats {
  size_t nonFinite = 0;
  float maxAbs = 0.0f;
};

Stats FloatStats(const std::vector<float>& v) {
  Stats s;
  for (float x : v) {
    if (!std::isfinite(x)) {
      ++s.nonFinite;
    } else {
      s.maxAbs = std::max(s.maxAbs, std::fabs(x));
    }
  }
  return s;
}

double MeanBrightness(const std::vector<uint8_t>& rgba) {
  double sum = 0.0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
  return rgba.empty() ? 0.0 : sum / (3.0 * static_cast<double>(rgba.size() / 4));
}

// Share of pixels clipped to white or to a full primary mix: two channels or more at the
// top of the range.
double ClippedShare(const std::vector<uint8_t>& rgba) {
  size_t clipped = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const int top = (rgba[i] >= 254) + (rgba[i + 1] >= 254) + (rgba[i + 2] >= 254);
    if (top >= 2) ++clipped;
  }
  return rgba.empty() ? 0.0 : static_cast<double>(clipped) / static_cast<double>(rgba.size() / 4);
}

void SavePng(const fs::path& path, int w, int h, std::vector<uint8_t> rgba) {
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4);
}

// A float view as a picture: colour through a soft shoulder, or one channel spread over
// 0…scale as grey (depth), or red/green around mid grey (motion).
enum class Show { Colour, Grey, Signed };

std::vector<uint8_t> ToPicture(const std::vector<float>& v, Show show, float scale) {
  std::vector<uint8_t> out(v.size());
  auto byte = [](float x) { return static_cast<uint8_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); };
  for (size_t i = 0; i + 3 < v.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      float x = std::isfinite(v[i + c]) ? v[i + c] : 1e9f;
      if (show == Show::Grey) x = v[i] / scale;
      if (show == Show::Signed) x = c == 2 ? 0.5f : 0.5f + v[i + c] * scale;
      if (show == Show::Colour) x = x / (1.0f + x) * 1.5f;
      out[i + c] = byte(x);
    }
    out[i + 3] = 255;
  }
  return out;
}

class Look : public ::testing::Test {
protected:
  void SetUp() override {
    const fs::path data = fs::path(VORTEX_BINARY_DIR) / "vortex_data";
    if (!fs::exists(data / "sun.c4e") || !fs::exists(data / "c4e_PS.cso") || !fs::exists(data / "moontide.mp3"))
      GTEST_SKIP() << "the content of the build is not made (" << data << ")";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    m_previous = fs::current_path();
    fs::current_path(VORTEX_BINARY_DIR);
  }
  void TearDown() override {
    if (!m_previous.empty()) fs::current_path(m_previous);
  }
  fs::path m_previous;
};

TEST_F(Look, EveryWindowStaysFiniteAndShowsAPicture) {
  const LookSize size = SizeFromEnvironment();
  const char* out = std::getenv("VORTEX_LOOK_OUT");
  if (out) fs::create_directories(out);

  setenv("VORTEX_GPU_VALIDATION", "1", 1);
  sysMessageBoxCapture boxes;
  sysHeadlessDemo demo;
  const bool bStarted = demo.Initialize(size.w, size.h);
  unsetenv("VORTEX_GPU_VALIDATION");
  ASSERT_TRUE(bStarted);
  ASSERT_TRUE(boxes.Calls().empty());
  fxRenderTargetMap& targets = *demo.m_graphics.m_mapRenderTargets;

  std::vector<uint8_t> rgba;
  std::vector<float> values;
  for (const Moment& m : kMoments) {
    SCOPED_TRACE(std::string(m.what) + " at " + std::to_string(m.ms) + " ms");
    // A frame just before, so the motion since the previous frame is that of a real run.
    demo.DrawFrame(m.ms - kFrameMs, 0.6f);
    demo.DrawFrame(m.ms, 0.6f);

    // Every float target: the four scene views, the ping-pong pair and the effect layers.
    for (const auto& [id, pTarget] : targets) {
      if (!pTarget) continue;
      for (uint32_t view = 0; view < pTarget->m_iCount; ++view) {
        ASSERT_EQ(g_pContext->ReadbackFloat(pTarget->m_pTextures[view], 0, &values), S_OK);
        const Stats s = FloatStats(values);
        EXPECT_EQ(s.nonFinite, 0u) << "target " << id << " view " << view;
        EXPECT_LT(s.maxAbs, 65504.0f) << "target " << id << " view " << view;
      }
    }
    // The depth view: positive linear view depth wherever something was drawn (0 elsewhere).
    ASSERT_EQ(g_pContext->ReadbackFloat(targets[0]->m_pTextures[1], 0, &values), S_OK);
    size_t badDepth = 0;
    for (size_t i = 0; i < values.size(); i += 4) {
      if (!(values[i] >= 0.0f)) ++badDepth;
    }
    EXPECT_EQ(badDepth, 0u) << "pixels with a negative or undefined depth";

    ASSERT_EQ(g_pContext->ReadbackRGBA8(demo.GetBackBuffer(), 0, &rgba), S_OK);
    const double brightness = MeanBrightness(rgba);
    if (m.bBlack) {
      EXPECT_LT(brightness, 1.0);
    } else {
      EXPECT_GT(brightness, 6.0) << "a black frame";
      // The brightest windows (the sun behind its rays) clip about a tenth of the frame.
      EXPECT_LT(ClippedShare(rgba), 0.18) << "a blown-out frame";
    }

    if (out) {
      const std::string stem = std::to_string(m.ms);
      SavePng(fs::path(out) / (stem + ".png"), size.w, size.h, rgba);
      const struct {
        int view;
        Show show;
        float scale;
        const char* name;
      } views[] = {{0, Show::Colour, 1.0f, "scene"},
                   {2, Show::Colour, 1.0f, "glow"},
                   {1, Show::Grey, 1000.0f, "depth"},
                   {3, Show::Signed, 20.0f, "motion"}};
      for (const auto& v : views) {
        if (g_pContext->ReadbackFloat(targets[0]->m_pTextures[v.view], 0, &values) == S_OK)
          SavePng(fs::path(out) / (stem + "_" + v.name + ".png"), size.w, size.h, ToPicture(values, v.show, v.scale));
      }
    }
    // The same moment twice more: the scene clocks stand still, so the picture must too.
    // (The first repeat may differ where motion blur smeared the movement since the
    // previous frame; from then on there is none.)
    std::vector<uint8_t> again;
    demo.DrawFrame(m.ms, 0.6f);
    ASSERT_EQ(g_pContext->ReadbackRGBA8(demo.GetBackBuffer(), 0, &rgba), S_OK);
    demo.DrawFrame(m.ms, 0.6f);
    ASSERT_EQ(g_pContext->ReadbackRGBA8(demo.GetBackBuffer(), 0, &again), S_OK);
    ASSERT_EQ(again.size(), rgba.size());
    int worst = 0;
    for (size_t i = 0; i < rgba.size(); ++i) worst = std::max(worst, std::abs(int(rgba[i]) - int(again[i])));
    EXPECT_LE(worst, 2) << "the frame changed when drawn again at the same time";
  }
  // The validation layer watched every draw of the run.
  const std::vector<std::string> messages = g_pDevice->GetValidationMessages();
  EXPECT_TRUE(messages.empty()) << messages.size() << " validation messages, the first: "
                                 << (messages.empty() ? std::string() : messages.front());
}

// What the viewer must be able to see at the moments of the sequence people remember: the
// sun's face under its rays, each greeting card whole on screen, the saucer near and lit as
// it comes in. Each window is stepped from its start so the scene clocks stand where a
// real run has them; the frame is 4:3, the narrowest that monitors offer, so whatever fits
// here fits every wider one.
enum class Seen { SunFace, Card, Saucer };

struct Remembered {
  int64_t windowStart;
  int64_t ms;
  Seen seen;
  const char* what;
};

const Remembered kRemembered[] = {
    {12800, 21000, Seen::SunFace, "sun"},
    {12800, 22000, Seen::SunFace, "sun"},
    {12800, 23000, Seen::SunFace, "sun close"},
    {12800, 24000, Seen::SunFace, "sun close"},
    {12800, 25000, Seen::SunFace, "sun"},
    {51200, 52500, Seen::Saucer, "saucer coming in"},
    {51200, 53500, Seen::Saucer, "saucer coming in"},
    {51200, 54500, Seen::Saucer, "saucer settling"},
    {51200, 55500, Seen::Saucer, "saucer hovering"},
    {70800, 72000, Seen::Card, "greetings to everyone / watching this"},
    {70800, 73800, Seen::Card, "vexal / code: the vexal crew"},
    {70800, 75600, Seen::Card, "hello viewers / stay curious"},
    {70800, 77400, Seen::Card, "music: moontide / pictures: made by code"},
    {70800, 79200, Seen::Card, "see you soon / at the next party"},
    {70800, 81000, Seen::Card, "thanks for watching / vexal 2026"},
};

constexpr int64_t kStepMs = 400;

double Brightness(const std::vector<uint8_t>& rgba, size_t pixel) {
  return (rgba[4 * pixel] + rgba[4 * pixel + 1] + rgba[4 * pixel + 2]) / (3.0 * 255.0);
}

TEST_F(Look, RememberedMomentsShowWhatTheyAreFor) {
  const int w = 120, h = 90;
  sysMessageBoxCapture boxes;
  sysHeadlessDemo demo;
  ASSERT_TRUE(demo.Initialize(w, h));
  fxRenderTargetMap& targets = *demo.m_graphics.m_mapRenderTargets;
  std::vector<uint8_t> rgba;
  std::vector<float> depth;
  int64_t drawn = -1;
  for (const Remembered& m : kRemembered) {
    SCOPED_TRACE(std::string(m.what) + " at " + std::to_string(m.ms) + " ms");
    if (drawn < m.windowStart) {
      demo.DrawFrame(m.windowStart - kFrameMs, 0.6f);
      drawn = m.windowStart;
      demo.DrawFrame(drawn, 0.6f);
    }
    while (drawn + kStepMs < m.ms) demo.DrawFrame(drawn += kStepMs, 0.6f);
    demo.DrawFrame(drawn = m.ms, 0.6f);
    ASSERT_EQ(g_pContext->ReadbackRGBA8(demo.GetBackBuffer(), 0, &rgba), S_OK);
    ASSERT_EQ(rgba.size(), static_cast<size_t>(4 * w * h));

    if (m.seen == Seen::SunFace) {
      // The middle quarter of the frame: neither a flat bright field nor clipped white.
      double sum = 0.0;
      int count = 0, white = 0;
      for (int y = h / 4; y < 3 * h / 4; ++y)
        for (int x = w / 4; x < 3 * w / 4; ++x) {
          const double b = Brightness(rgba, static_cast<size_t>(y * w + x));
          sum += b;
          white += b > 0.95;
          ++count;
        }
      EXPECT_LT(sum / count, 0.66) << "the middle of the frame is a bright field";
      EXPECT_LT(static_cast<double>(white) / count, 0.02) << "the middle of the frame is blown out";
    } else if (m.seen == Seen::Card) {
      // The lettering is the bright part of the frame: present, clear of the frame's edges,
      // above the floor, and in two separate lines.
      const double kLetter = 0.55;
      int letters = 0, atEdge = 0, lowest = 0;
      std::vector<int> perRow(static_cast<size_t>(h), 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          if (Brightness(rgba, static_cast<size_t>(y * w + x)) <= kLetter) continue;
          ++letters;
          ++perRow[static_cast<size_t>(y)];
          if (x < w / 32 || x >= w - w / 32 || y < h / 32) ++atEdge;
          lowest = std::max(lowest, y);
        }
      EXPECT_GT(letters, w * h / 100) << "no lettering to read";
      EXPECT_EQ(atEdge, 0) << "the lettering runs off the frame";
      EXPECT_LT(lowest, h * 4 / 5) << "the lettering reaches down into the floor";
      int lines = 0;
      for (int y = 0; y < h; ++y)
        if (perRow[static_cast<size_t>(y)] > 1 && (y == 0 || perRow[static_cast<size_t>(y - 1)] <= 1)) ++lines;
      EXPECT_EQ(lines, 2) << "the card's two lines run into each other or are missing";
    } else {
      // The saucer: near enough for the lens's sharp band (the desert there lies low in the
      // frame, the sky is far), large, and lit.
      ASSERT_EQ(g_pContext->ReadbackFloat(targets[0]->m_pTextures[1], 0, &depth), S_OK);
      ASSERT_EQ(depth.size(), static_cast<size_t>(4 * w * h));
      int near = 0;
      double lit = 0.0;
      for (int y = 0; y < h * 2 / 3; ++y)
        for (int x = 0; x < w; ++x) {
          const size_t i = static_cast<size_t>(y * w + x);
          if (depth[4 * i] > 0.0f && depth[4 * i] < 70.0f) {
            ++near;
            lit += Brightness(rgba, i);
          }
        }
      EXPECT_GT(near, w * h / 200) << "the saucer is small or far";
      EXPECT_GT(lit / std::max(near, 1), 0.2) << "the saucer is dark";
    }
  }
}

// The bokeh over the given colour and depth views into its layer (target 11, cleared
// first), out of focus beyond 0 … 40, with the threshold and colour factor the tests share.
void DrawBokeh(sysGraphics& g, float fSizeFactor, gpu::ShaderResourceView* pColour, gpu::ShaderResourceView* pDepth) {
  fx2dBokeh& bokeh = *g.m_pBokeh;
  fxRenderToTexture* layer = (*g.m_mapRenderTargets)[11];
  layer->SetAsTarget();
  layer->ClearTargets(false, 0.0f, 0.0f, 0.0f, 0.0f);
  bokeh.m_fLuminance = 0.44f;
  bokeh.m_fSizeFactor = fSizeFactor;
  bokeh.m_fColorFactor = 0.01f;
  bokeh.m_fNear = 0.0f;
  bokeh.m_fFar = 40.0f;
  bokeh.m_pColor = pColour;
  bokeh.m_pDepth = pDepth;
  bokeh.m_pShape = g_pTM->GetExternTexture(5);
  bokeh.Render();
}

// The bokeh on its own over flat pictures: a bright picture out of focus fills the layer
// with light (finite, however bright); a dim one, or one in focus, leaves it black.
TEST_F(Look, BokehSpritesOnlyForBrightLightOutOfFocus) {
  sysMessageBoxCapture boxes;
  sysHeadlessDemo demo;
  ASSERT_TRUE(demo.Initialize(64, 36));
  sysGraphics& g = demo.m_graphics;
  fxRenderTargetMap& targets = *g.m_mapRenderTargets;
  fxRenderToTexture* colour = targets[3];
  fxRenderToTexture* depth = targets[0];
  fxRenderToTexture* layer = targets[11];

  const struct {
    float fColour;
    float fDepth;
    bool bLight;
    const char* what;
  } cases[] = {
      {4.0f, 30.0f, true, "bright, out of focus"},
      {50000.0f, 30.0f, true, "far too bright, out of focus"},
      {0.1f, 30.0f, false, "dim"},
      {4.0f, 2.0f, false, "in focus"},
  };
  std::vector<float> values;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    colour->SetAsTarget();
    colour->ClearTargets(false, c.fColour, c.fColour, c.fColour, 1.0f);
    depth->SetAsTarget();
    depth->ClearTargets(true, c.fDepth, c.fDepth, c.fDepth, 1.0f);
    DrawBokeh(g, 32.0f, colour->m_pSRVs[0], depth->m_pSRVs[1]);
    ASSERT_EQ(g_pContext->ReadbackFloat(layer->m_pTextures[0], 0, &values), S_OK);
    const Stats s = FloatStats(values);
    EXPECT_EQ(s.nonFinite, 0u);
    EXPECT_LT(s.maxAbs, 65504.0f);
    if (c.bLight) {
      EXPECT_GT(s.maxAbs, 0.05f) << "the bokeh drew nothing";
    } else {
      EXPECT_EQ(s.maxAbs, 0.0f) << "sprites where none belong";
    }
  }
}

// The bokeh carries each 2 × 2 block's light on one sprite: a pixel's light lands around that
// pixel wherever it sits in its block, none is lost at the picture's edge, and a block's
// four pixels give four times one pixel's light.
TEST_F(Look, BokehLightStaysWithItsPixels) {
  sysMessageBoxCapture boxes;
  sysHeadlessDemo demo;
  ASSERT_TRUE(demo.Initialize(64, 36));
  sysGraphics& g = demo.m_graphics;
  fxRenderTargetMap& targets = *g.m_mapRenderTargets;
  fxRenderToTexture* scene = targets[0];  // colour in view 0, depth in view 1 (float RGBA)
  fxRenderToTexture* layer = targets[11];
  constexpr int kW = 64, kH = 36;

  struct Lit {
    int x, y;
  };
  const struct {
    std::vector<Lit> pixels;
    const char* what;
  } cases[] = {
      {{{20, 10}}, "even column, even row"},
      {{{21, 10}}, "odd column"},
      {{{20, 11}}, "odd row"},
      {{{21, 11}}, "odd column and row"},
      {{{63, 35}}, "the last pixel"},
      {{{20, 10}, {21, 10}, {20, 11}, {21, 11}}, "a whole block"},
  };
  double single = 0.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> colour(static_cast<size_t>(kW) * kH * 4, 0.0f);
    std::vector<float> depth(static_cast<size_t>(kW) * kH * 4, 30.0f);
    for (const Lit& p : c.pixels)
      for (int k = 0; k < 3; ++k) colour[(static_cast<size_t>(p.y) * kW + p.x) * 4 + k] = 4.0f;
    g_pContext->UpdateSubresource(scene->m_pTextures[0], 0, nullptr, colour.data(), kW * 16, 0);
    g_pContext->UpdateSubresource(scene->m_pTextures[1], 0, nullptr, depth.data(), kW * 16, 0);
    DrawBokeh(g, 160.0f, scene->m_pSRVs[0], scene->m_pSRVs[1]);  // 6 pixels of radius here
    std::vector<float> values;
    ASSERT_EQ(g_pContext->ReadbackFloat(layer->m_pTextures[0], 0, &values), S_OK);
    ASSERT_EQ(values.size(), static_cast<size_t>(kW) * kH * 4);

    double total = 0.0, cx = 0.0, cy = 0.0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const double v = values[(static_cast<size_t>(y) * kW + x) * 4];
        total += v;
        cx += v * (x + 0.5);
        cy += v * (y + 0.5);
      }
    ASSERT_GT(total, 0.0) << "the bokeh drew nothing";
    double px = 0.0, py = 0.0;
    for (const Lit& p : c.pixels) {
      px += (p.x + 0.5) / static_cast<double>(c.pixels.size());
      py += (p.y + 0.5) / static_cast<double>(c.pixels.size());
    }
    // A sprite sits on its pixel's lower left corner.
    if (c.pixels.size() == 1 && c.pixels[0].x < kW - 8) {
      EXPECT_NEAR(cx / total, px - 0.5, 0.25);
      EXPECT_NEAR(cy / total, py + 0.5, 0.25);
    }
    if (single == 0.0) single = total;
    if (c.pixels.size() == 1 && c.pixels[0].x < kW - 8) {
      EXPECT_NEAR(total, single, 0.01 * single) << "a pixel's light depends on its place in the block";
    }
    if (c.pixels.size() == 4) {
      EXPECT_NEAR(cx / total, px - 0.5, 0.25);
      EXPECT_NEAR(cy / total, py + 0.5, 0.25);
      EXPECT_NEAR(total, 4.0 * single, 0.1 * single);
    }
  }
}

}  // namespace
