// The status-text screen: yellow text at the top left of a cleared, presented frame,
// drawn without disturbing the pipeline state the render state manager recorded.
#include <algorithm>
#include <cstdio>

#include "gfx/ShaderFamily.h"
#include "gfx/fxRenderToTexture.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 64;

class FontTest : public GfxFixture {
protected:
  FontTest() {
    m_iWidth = kWidth;
    m_iHeight = kHeight;
  }
};

bool IsText(const Rgba& p) { return p.r > 150 && p.g > 150 && p.b < 80; }

TEST_F(FontTest, StatusTextIsVisibleAtTheTopLeft) {
  ASSERT_TRUE(m_pFont->IsReady());
  g_pContext->ResetCounters();
  m_pFont->ShowStatusText(L"antialiasing_VS.hlsl\nblur_PS.hlsl");
  EXPECT_EQ(g_pContext->GetCounters().Presents, 1u);

  std::vector<uint8_t> pixels = ReadBackBuffer();
  // 12 points at 96 dpi: lines about 18 pixels apart from the top; nothing else on screen.
  int firstLine = 0, secondLine = 0, below = 0, other = 0, rightmost = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgba p = PixelAt(pixels, kWidth, x, y);
      if (IsText(p)) {
        (y < 18 ? firstLine : y < 44 ? secondLine : below)++;
        rightmost = std::max(rightmost, x);
      } else if (p.b > 10 || (p.r > 10 && p.g < p.r / 2)) {
        ++other;
      }
    }
  }
  EXPECT_GT(firstLine, 100);
  EXPECT_GT(secondLine, 50);
  EXPECT_EQ(below, 0);
  EXPECT_EQ(other, 0) << "only yellow text on black";
  EXPECT_GT(rightmost, 100);
  EXPECT_LT(rightmost, 200) << "\"antialiasing_VS.hlsl\" at 16 px is about 150 px wide";
  const std::string path = SaveOutputPng("status_text.png", kWidth, kHeight, pixels);
  std::printf("status-text frame: %s\n", path.c_str());
}

TEST_F(FontTest, DrawingTextLeavesTheRecordedStatesInForce) {
  // Additive blending selected through the manager, then text drawn (with its own alpha
  // blending), then a quad drawn relying on the recorded additive state. (The quad is
  // loaded first: loading a shader shows the status screen, which binds the screen.)
  ShaderQuad quad;
  quad.Initialize();
  const float grey[4] = {0.4f, 0.4f, 0.4f, 1.0f};
  BindScreenQuad(eBlendAdditive, grey);
  m_pFont->ShowStatusText(L"quad_VS.hlsl");

  fxRenderToTexture target(1, false, 0, gpu::FORMAT_R8G8B8A8_UNORM);
  target.SetAsTarget();
  target.ClearTargets(false, 0.2f, 0.2f, 0.2f, 1.0f);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  const struct {
    int32_t iTextured, iBlend;
    float fAlpha;
    int32_t iFlag;
  } params = {0, 2, 0.5f, 0};
  BindScreenQuad(eBlendAdditive, grey);
  quad.Render(identity, identity, m_pD3D11->m_mOrtho[0], 6, &params, nullptr);

  std::vector<uint8_t> pixels;
  ASSERT_EQ(g_pContext->ReadbackRGBA8(target.m_pTextures[0], 0, &pixels), S_OK);
  EXPECT_NEAR(PixelAt(pixels, kWidth, kWidth / 2, kHeight / 2).r, 153, 2)
      << "0.2 + 0.4 added; the text's alpha blending would give 0.3";
}

}  // namespace
