// Wrappers checked by drawing with them: the texture, parameters, sampler and matrices a
// wrapper binds must reach its shaders for the expected pixels to come out.
#include <array>
#include <cstdio>
#include <functional>

#include "gfx/ShaderFamily.h"
#include "gfx/sysTM.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

// Used for the screen as well as for the blur test's image, so there one texel covers one pixel.
constexpr int kSide = 64;

class WrapperDrawTest : public GfxFixture {
protected:
  WrapperDrawTest() {
    m_iWidth = kSide;
    m_iHeight = kSide;
    m_bFont = false;
  }
  void SetUp() override {
    GfxFixture::SetUp();
    m_pTM = new sysTM();
    m_pTM->SetDevice(g_pDevice);
    D3DXMatrixIdentity(&m_mIdentity);
    // Clears to transparent black before the back buffer is bound. The alpha test relies on it:
    // blending at one half over black halves the colour.
    m_pD3D11->BeginScene(0.0f, 0.0f, 0.0f, 0.0f);
    m_pD3D11->SetBackBufferRenderTarget();
  }
  void TearDown() override {
    delete m_pTM;
    GfxFixture::TearDown();
  }

  // An image of side x side texels; pixel(x, y) gives each texel.
  gpu::ShaderResourceView* Texture(const std::string& name, int side,
                                   const std::function<std::array<uint8_t, 4>(int, int)>& pixel) {
    // Rows are added from the top down, so y = 0 is the top row of the image. The file is written
    // before the load, and since the manager shares by name, each image in a test needs its own.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const auto p = pixel(x, y);
        rgba.insert(rgba.end(), p.begin(), p.end());
      }
    }
    WritePng(name, side, side, rgba);
    return m_pTM->GetTexture(m_pTM->LoadTexture(std::wstring(name.begin(), name.end())));
  }

  sysTM* m_pTM = nullptr;
  D3DXMATRIX m_mIdentity;
  const float m_white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

TEST_F(WrapperDrawTest, QuadDrawsItsTextureWithAlphaTheRightWayUp) {
  // Quadrants: red top left, green top right, blue bottom left, white bottom right.
  gpu::ShaderResourceView* pTexture = Texture("quadrants.png", 4, [](int x, int y) -> std::array<uint8_t, 4> {
    if (y < 2) return x < 2 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 255, 0, 255};
    return x < 2 ? std::array<uint8_t, 4>{0, 0, 255, 255} : std::array<uint8_t, 4>{255, 255, 255, 255};
  });
  ShaderQuad quad;
  quad.Initialize();
  BindScreenQuad(eBlendAlpha, m_white);
  // Four values of four bytes, 16 in all, passed to the wrapper as raw memory; order and types
  // must fit what the shader reads.
  struct {
    int32_t iTextured, iBlend;
    float fAlpha;
    int32_t iFlag;
  } params = {1, 1, 0.5f, 0};
  quad.Render(m_mIdentity, m_mIdentity, m_pD3D11->m_mOrtho[0], 6, &params, pTexture);

  std::vector<uint8_t> pixels = ReadBackBuffer();
  // One point in the middle of each quadrant. Alpha 0.5 over black turns 255 into about 128. A
  // picture upside down would exchange red with blue, and a mirrored one red with green.
  const struct {
    int x, y, r, g, b;
  } expected[] = {{16, 16, 128, 0, 0}, {48, 16, 0, 128, 0}, {16, 48, 0, 0, 128}, {48, 48, 128, 128, 128}};
  for (const auto& e : expected) {
    const Rgba p = PixelAt(pixels, kSide, e.x, e.y);
    EXPECT_NEAR(p.r, e.r, 2) << e.x << "," << e.y;
    EXPECT_NEAR(p.g, e.g, 2) << e.x << "," << e.y;
    EXPECT_NEAR(p.b, e.b, 2) << e.x << "," << e.y;
  }
  // Makes the saved picture opaque so that it can be looked at as it appeared. This comes after
  // the checks and does not affect them.
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  const std::string path = SaveOutputPng("quad.png", kSide, kSide, pixels);
  std::printf("textured quad frame: %s\n", path.c_str());
}

TEST_F(WrapperDrawTest, TexmixReadsBothTexturesAndItsMode) {
  // The channels tell the sources apart: red exists only in the first image, green only in the
  // second, and blue is 40 in both.
  gpu::ShaderResourceView* pFirst = Texture("first.png", 4, [](int, int) { return std::array<uint8_t, 4>{100, 0, 40, 255}; });
  gpu::ShaderResourceView* pSecond = Texture("second.png", 4, [](int, int) { return std::array<uint8_t, 4>{0, 60, 40, 255}; });
  ShaderTexmix texmix;
  texmix.Initialize();
  BindScreenQuad(eBlendOff, m_white);
  struct Case {
    int32_t iMode;
    float fFactor;
    int r, g, b;
  };
  // Mode 0 adds: 100 + 0, 0 + 60, 40 + 40. Mode 4 with factor 0.5 gives half of each sum: 50, 30,
  // 40. Leaving out either texture would lose red or green.
  for (const Case& c : {Case{0, 0.0f, 100, 60, 80}, Case{4, 0.5f, 50, 30, 40}}) {
    SCOPED_TRACE(c.iMode);
    struct {
      int32_t iMode;
      float fFactor, fWidth, fHeight;
    } params = {c.iMode, c.fFactor, kSide, kSide};
    // Blending is off, so the second case overwrites the first and no clear is needed in between.
    // Both images are of one colour, so any pixel would do for the check.
    texmix.Render(m_mIdentity, m_mIdentity, m_pD3D11->m_mOrtho[0], 6, &params, pFirst, pSecond, nullptr);
    const Rgba p = PixelAt(ReadBackBuffer(), kSide, 10, 20);
    EXPECT_NEAR(p.r, c.r, 2);
    EXPECT_NEAR(p.g, c.g, 2);
    EXPECT_NEAR(p.b, c.b, 2);
  }
}

TEST_F(WrapperDrawTest, BlurSpreadsAlongTheSelectedDirectionByItsScale) {
  // A single white texel on black: whatever is lit away from (32, 32) was carried there by the
  // blur.
  gpu::ShaderResourceView* pDot = Texture("dot.png", kSide, [](int x, int y) -> std::array<uint8_t, 4> {
    return x == 32 && y == 32 ? std::array<uint8_t, 4>{255, 255, 255, 255} : std::array<uint8_t, 4>{0, 0, 0, 255};
  });
  ShaderBlur blur;
  blur.Initialize();
  BindScreenQuad(eBlendOff, m_white);
  struct Case {
    int32_t iPass;
    float fScale;
    int dx, dy;  // a pixel reached at this scale …
    int fx, fy;  // … and one that is not
  };
  // A pass with scale 1 reaches 3 pixels along its own axis and nothing across it. With scale 2
  // the same tap lands at 3 * 2 = 6, and the odd distance 5 is skipped, which tells wider spacing
  // from a merely wider blur.
  const Case cases[] = {
      {0, 1.0f, 3, 0, 0, 3},   // horizontal
      {1, 1.0f, 0, 3, 3, 0},   // vertical
      {0, 2.0f, 6, 0, 5, 0},   // wider taps: every second pixel
  };
  for (const Case& c : cases) {
    // Gives each case its own label: 1, 11 and 2.
    SCOPED_TRACE(c.iPass * 10 + static_cast<int>(c.fScale));
    // The first two values are the size of a pixel in texture coordinates, 1/64 each way, followed
    // by the direction and the scale.
    struct {
      float fPixelX, fPixelY;
      int32_t iPass;
      float fScale;
    } params = {1.0f / kSide, 1.0f / kSide, c.iPass, c.fScale};
    blur.Render(m_mIdentity, m_mIdentity, m_pD3D11->m_mOrtho[0], 6, &params, pDot);
    const std::vector<uint8_t> pixels = ReadBackBuffer();
    EXPECT_GT(PixelAt(pixels, kSide, 32, 32).r, 40);
    EXPECT_GT(PixelAt(pixels, kSide, 32 + c.dx, 32 + c.dy).r, 5);
    // Allows 1 instead of 0, leaving room for rounding.
    EXPECT_LE(PixelAt(pixels, kSide, 32 + c.fx, 32 + c.fy).r, 1);
  }
}

TEST_F(WrapperDrawTest, BrightpassKeepsOnlyBrightPartsTinted) {
  gpu::ShaderResourceView* pHalves = Texture("halves.png", 4, [](int x, int) -> std::array<uint8_t, 4> {
    return x < 2 ? std::array<uint8_t, 4>{25, 25, 25, 255} : std::array<uint8_t, 4>{255, 255, 255, 255};
  });
  ShaderBrightpass brightpass;
  brightpass.Initialize();
  BindScreenQuad(eBlendOff, m_white);
  // Values 4 to 6 are the tint: full red, half green, no blue. The checks below read it back from
  // the bright half.
  const float params[8] = {0.08f, 0.5f, 0.8f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f};
  brightpass.Render(m_mIdentity, m_mIdentity, m_pD3D11->m_mOrtho[0], 6, params, pHalves);
  const std::vector<uint8_t> pixels = ReadBackBuffer();
  // Both points lie well away from the edge between the halves at x = 32, so neither is affected
  // by filtering across it.
  const Rgba dark = PixelAt(pixels, kSide, 10, 32), bright = PixelAt(pixels, kSide, 54, 32);
  EXPECT_EQ(dark.r + dark.g + dark.b, 0);
  EXPECT_GT(bright.r, 150);
  // Compared with the measured red and not with a fixed number, so the check holds for the tint's
  // ratio whatever brightness the pass lets through.
  EXPECT_NEAR(bright.g, bright.r / 2, 3);
  EXPECT_EQ(bright.b, 0);
}

}  // namespace
