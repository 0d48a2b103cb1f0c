// What the quads and the chain leave in the targets, read back from the device.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "gfx/sysRelease.h"
#include "gpu_fixture.h"
#include "image_writer.h"
#include "platform/sysWindow.h"

namespace fx2dtest {
namespace {

const float* Pixel(const std::vector<float>& p, int x, int y) { return &p[static_cast<size_t>((y * kWidth + x) * 4)]; }

class ChainPixels : public ChainTest {};

// A corner quad drawn flat (untextured: the vertex colour) covers exactly its per-cent
// rectangle: x from px0·W/100 to px1·W/100, y from py0·H/100 to py1·H/100.
TEST_F(ChainPixels, CornerQuadsCoverTheirPerCentRectangles) {
  struct Case {
    const char* name;
    fx2dQuad* quad;
    float px0, py0, px1, py1;
  };
  fxQuadManager& qm = *s->qm;
  const Case cases[] = {
      {"top left", qm.m_upQuad_CornerTL.get(), 5, 5, 30, 30},
      {"top right", qm.m_upQuad_CornerTR.get(), 70, 5, 95, 30},
      {"bottom right", qm.m_upQuad_CornerBR.get(), 70, 70, 95, 95},
      {"bottom left", qm.m_upQuad_CornerBL.get(), 5, 70, 30, 95},
  };
  fxRenderToTexture* target = s->chain->Target(14);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s->chain->Bind(target);
    target->ClearTargets(false, 0.0f, 0.0f, 0.0f, 0.0f);
    c.quad->m_bTextured = 0;
    c.quad->m_fAlpha = 1.0f;
    c.quad->Draw();
    const std::vector<float> p = Read(14);
    const int x0 = static_cast<int>(c.px0 * kWidth / 100), x1 = static_cast<int>(c.px1 * kWidth / 100);
    const int y0 = static_cast<int>(c.py0 * kHeight / 100), y1 = static_cast<int>(c.py1 * kHeight / 100);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
        const float* px = Pixel(p, x, y);
        // vertex parameter (1, 0, 1): magenta inside, the clear colour outside
        const bool ok = inside ? (px[0] == 1.0f && px[1] == 0.0f && px[2] == 1.0f && px[3] == 1.0f)
                               : (px[0] == 0.0f && px[3] == 0.0f);
        if (!ok && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " inside" : " outside");
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(ChainPixels, EveryEffectOffShowsThePicture) {
  DrawScene();
  RunTraced();
  const std::vector<float> scene = Read(0);
  const std::vector<float> out = Read(1);
  float worst = 0.0f;
  for (size_t i = 0; i < out.size(); i += 4)
    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(out[i + k] - scene[i + k]) / std::max(1.0f, scene[i + k]));
  EXPECT_LT(worst, 0.004f);  // half-float copies
}

// The bloom adds the blurred bright parts: brighter around the patches, never darker; with
// no blur passes the unblurred bright pass is still added on the patch itself.
TEST_F(ChainPixels, BloomBrightensAroundBrightParts) {
  DrawScene();
  const std::vector<float> scene = Read(0);
  for (int passes : {32, 0}) {
    SCOPED_TRACE(passes);
    ResetEffects();
    s->bloom->m_bActive = true;
    s->bloom->m_iBlurPasses = passes;
    RunTraced();
    const std::vector<float> out = Read(1);
    for (size_t i = 0; i < out.size(); i += 4) ASSERT_GE(out[i] + 0.01f, scene[i]) << "pixel " << i / 4;
    if (passes == 0) {
      EXPECT_GT(Pixel(out, 108, 24)[0], Pixel(scene, 108, 24)[0] + 0.05f);  // on the patch
    } else {
      EXPECT_GT(Pixel(out, 108, 38)[0], Pixel(scene, 108, 38)[0] + 0.01f);  // beside it
    }
  }
}

// The blur's taps land on whole texels of the texture it reads and stop at its edges, also
// in a target whose viewport is a fraction of a pixel taller than its texture (an eighth of
// 160 × 90: 20 × 11.25 drawn into 20 × 11), where the texture coordinates miss the texel
// centres. The reference is the nine-tap kernel on the texel grid with edge texels repeated.
TEST_F(ChainPixels, BlurTapsWholeTexelsEvenInAFractionalViewport) {
  const int screenHeight = g_iScreenHeight;
  g_iScreenHeight = 90;
  fxRenderToTexture target(1, false, fxDescQuad::eSizeQuad_64, gpu::FORMAT_R16G16B16A16_FLOAT);
  g_iScreenHeight = screenHeight;
  const int w = target.m_iWidth, h = target.m_iHeight;
  ASSERT_EQ(w, 20);
  ASSERT_EQ(h, 11);
  ASSERT_FLOAT_EQ(target.m_viewport.Height, 11.25f);

  // A dim ground (what the edges repeat) with dots in two corners and inside.
  std::vector<float> source(static_cast<size_t>(w * h * 4), 0.0f);
  auto at = [&](std::vector<float>& v, int x, int y) -> float& { return v[static_cast<size_t>((y * w + x) * 4)]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) at(source, x, y) = 0.1f;
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{19, 10}, std::pair{7, 5}, std::pair{12, 10}})
    at(source, x, y) = 1.0f;
  gpu::Texture2DDesc desc;
  desc.Width = static_cast<uint32_t>(w);
  desc.Height = static_cast<uint32_t>(h);
  desc.Format = gpu::FORMAT_R32G32B32A32_FLOAT;
  desc.BindFlags = gpu::BIND_SHADER_RESOURCE;
  gpu::SubresourceData data;
  data.pSysMem = source.data();
  data.SysMemPitch = static_cast<uint32_t>(w * 16);
  gpu::Texture2D* texture = nullptr;
  gpu::ShaderResourceView* view = nullptr;
  ASSERT_EQ(g_pDevice->CreateTexture2D(desc, &data, &texture), S_OK);
  ASSERT_EQ(g_pDevice->CreateShaderResourceView(texture, nullptr, &view), S_OK);

  static constexpr float kWeights[5] = {0.2270270270f, 0.1945945946f, 0.1216216216f, 0.0540540541f, 0.0162162162f};
  struct Case {
    int pass;
    float scale;
  };
  fx2dQuadBlur* blur = s->qm->m_upQuad_Blur64.get();
  for (const Case& c : {Case{1, 1.0f}, Case{0, 1.0f}, Case{0, 12.0f}, Case{1, 3.0f}}) {
    SCOPED_TRACE(testing::Message() << "pass " << c.pass << ", scale " << c.scale);
    s->chain->Bind(&target);
    blur->m_bTextured = 1;
    blur->m_iBlend = 0;
    blur->Draw(view, c.pass, c.scale);
    std::vector<float> out;
    ASSERT_EQ(g_pContext->ReadbackFloat(target.m_pTextures[0], 0, &out), S_OK);
    const int dx = c.pass == 0 ? 1 : 0, dy = 1 - dx;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float expected = at(source, x, y) * kWeights[0];
        for (int i = 1; i < 5; ++i) {
          const int o = static_cast<int>(c.scale) * i;
          expected += (at(source, std::clamp(x + o * dx, 0, w - 1), std::clamp(y + o * dy, 0, h - 1)) +
                       at(source, std::clamp(x - o * dx, 0, w - 1), std::clamp(y - o * dy, 0, h - 1))) *
                      kWeights[i];
        }
        if (std::fabs(at(out, x, y) - expected) > 0.002f && wrong++ < 5)
          ADD_FAILURE() << "texel " << x << "," << y << ": " << at(out, x, y) << ", expected " << expected;
      }
    EXPECT_EQ(wrong, 0);
  }
  SafeRelease(view);
  SafeRelease(texture);
}

TEST_F(ChainPixels, FullChainFrame) {
  fxQuadManager& qm = *s->qm;
  DrawScene();
  ResetEffects(15000);  // inside the design-lines window
  SetEveryEffect(true);
  qm.m_upQuad_GodRay->m_f2Position[0] = 0.175f;
  qm.m_upQuad_GodRay->m_f2Position[1] = 0.65f;
  s->chain->Run(s->chain->Target(1));

  std::vector<uint8_t> rgba;
  ASSERT_EQ(g_pContext->ReadbackRGBA8(s->chain->Target(1)->m_pTextures[0], 0, &rgba), S_OK);
  ASSERT_EQ(rgba.size(), static_cast<size_t>(kWidth * kHeight * 4));
  const std::filesystem::path dir = std::filesystem::path(VORTEX_BINARY_DIR) / "test_output" / "fx2d";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(WriteImage(dir / "full_chain.png", kWidth, kHeight, rgba));
  // The same frame four times larger, pixel for pixel, for looking at.
  constexpr int kZoom = 4;
  std::vector<uint8_t> zoomed(rgba.size() * kZoom * kZoom);
  for (int y = 0; y < kHeight * kZoom; ++y)
    for (int x = 0; x < kWidth * kZoom; ++x)
      for (int k = 0; k < 4; ++k)
        zoomed[static_cast<size_t>((y * kWidth * kZoom + x) * 4 + k)] =
            rgba[static_cast<size_t>(((y / kZoom) * kWidth + x / kZoom) * 4 + k)];
  EXPECT_TRUE(WriteImage(dir / "full_chain_x4.png", kWidth * kZoom, kHeight * kZoom, zoomed));

  const std::vector<float> out = Read(1);
  for (float v : out) ASSERT_TRUE(std::isfinite(v));
  float sum = 0.0f;
  for (size_t i = 0; i < out.size(); i += 4) sum += out[i];
  EXPECT_GT(sum / (kWidth * kHeight), 0.1f);  // a picture, not black
}

}  // namespace
}  // namespace fx2dtest
