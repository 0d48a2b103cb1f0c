// Render-target sets: the sixteen sets of the demo at two screen sizes, and clearing.
#include "gfx/fxRenderToTexture.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

struct ScreenSize {
  int iWidth, iHeight;
};

// Runs each TEST_P once per ScreenSize in the instantiation below. GetParam() already works in the
// constructor, which is where the size has to be chosen: the constructor runs before SetUp, so the
// fixture sees these values when it sets up.
class RenderTargetSizeTest : public GfxFixture, public ::testing::WithParamInterface<ScreenSize> {
protected:
  RenderTargetSizeTest() {
    m_iWidth = GetParam().iWidth;
    m_iHeight = GetParam().iHeight;
    m_bFont = false;
  }
};

TEST_P(RenderTargetSizeTest, SixteenSetsOfTheQuadSizes) {
  fxRenderTargetMap* pMap = CreateRenderTargets();
  ASSERT_EQ(pMap->size(), 16u);
  // Maps a set's id to an index into scale. Id 9, for example, has type 3, so it is an eighth of
  // the screen: 100 x 75 at 800 x 600.
  const int sizeType[16] = {0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 0, 1, 0, 0, 3};
  const float scale[4] = {1.0f, 0.5f, 0.25f, 0.125f};
  for (int id = 0; id < 16; ++id) {
    SCOPED_TRACE(id);
    const fxRenderToTexture* pSet = (*pMap)[id];
    ASSERT_NE(pSet, nullptr);
    // Kept as float because the size need not be whole: 1366 * 0.125 = 170.75. The viewport is
    // expected to hold exactly 170.75, while the set's own width and its texture are cut to 170.
    const float w = m_iWidth * scale[sizeType[id]], h = m_iHeight * scale[sizeType[id]];
    EXPECT_EQ(pSet->m_iWidth, static_cast<int>(w));
    EXPECT_EQ(pSet->m_iHeight, static_cast<int>(h));
    EXPECT_EQ(pSet->m_viewport.Width, w);
    EXPECT_EQ(pSet->m_viewport.Height, h);
    EXPECT_EQ(pSet->m_iCount, id == 0 ? 4u : 1u);
    EXPECT_EQ(pSet->m_format, id == 0 ? gpu::FORMAT_R32G32B32A32_FLOAT : gpu::FORMAT_R16G16B16A16_FLOAT);
    for (uint32_t i = 0; i < fxRenderToTexture::kMaxTargets; ++i) {
      // Slots below m_iCount must be filled and the rest must be null, so both a missing target
      // and a surplus one fail here.
      EXPECT_EQ(pSet->m_pTextures[i] != nullptr, i < pSet->m_iCount);
      EXPECT_EQ(pSet->m_pSRVs[i] != nullptr, i < pSet->m_iCount);
    }
    if (pSet->m_pTextures[0]) {
      EXPECT_EQ(pSet->m_pTextures[0]->GetDesc().Width, static_cast<uint32_t>(w));
      EXPECT_EQ(pSet->m_pTextures[0]->GetDesc().Height, static_cast<uint32_t>(h));
    }
    EXPECT_EQ(pSet->m_pStaging != nullptr, id == 9);
  }
  // This lookup changes the map by adding a null entry under 16, so it has to come after the loop
  // and the check for 16 sets. ReleaseRenderTargets below then also meets a null set.
  EXPECT_EQ((*pMap)[16], nullptr);
  EXPECT_EQ(pMap->size(), 17u) << "looking up an unknown id inserts it";
  ReleaseRenderTargets(pMap);
  EXPECT_EQ(pMap, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, RenderTargetSizeTest,
                         ::testing::Values(ScreenSize{800, 600}, ScreenSize{1366, 768}),
                         [](const auto& info) {
                           return std::to_string(info.param.iWidth) + "x" + std::to_string(info.param.iHeight);
                         });

class RenderTargetTest : public GfxFixture {};

TEST_F(RenderTargetTest, ClearTargetsTouchesDepthOnlyWhenAsked) {
  fxRenderToTexture set(1, false, 0, gpu::FORMAT_R16G16B16A16_FLOAT);
  std::vector<float> depth;
  // Seeds the depth with 0.25, a value neither ClearTargets call writes. Still reading 0.25 after
  // the first call proves that depth was left alone, and 1.0 after the second proves that it was
  // cleared.
  g_pContext->ClearDepthStencilView(m_pRSM->m_pDSV, gpu::CLEAR_DEPTH, 0.25f, 0);

  set.ClearTargets(false, 0.5f, 0.25f, 1.0f, 1.0f);
  ASSERT_EQ(g_pContext->ReadbackFloat(m_pD3D11->m_pDepthStencilBuffer, 0, &depth), S_OK);
  EXPECT_NEAR(depth[0], 0.25f, 1e-4f);
  std::vector<float> color;
  ASSERT_EQ(g_pContext->ReadbackFloat(set.m_pTextures[0], 0, &color), S_OK);
  EXPECT_FLOAT_EQ(color[0], 0.5f);
  EXPECT_FLOAT_EQ(color[1], 0.25f);

  set.ClearTargets(true, 0.0f, 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(g_pContext->ReadbackFloat(m_pD3D11->m_pDepthStencilBuffer, 0, &depth), S_OK);
  EXPECT_NEAR(depth[0], 1.0f, 1e-4f);
}

}  // namespace
