// The render state manager issues a device call only when a selection changes.
#include "platform/sysWindow.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

// Compares what sysRSM records with the device calls it issues, using the context's own call
// counters, and checks the frame constants it copies from the device. The fixture has already
// built the manager and set its constants once, so the tests start from the construction states
// and screen size 64 × 48.
class RenderStateTest : public GfxFixture {};

TEST_F(RenderStateTest, RedundantSelectionsIssueNoCall) {
  // Held by reference, so the later checks see the counts as they grow.
  const gpu::ContextCounters& counters = g_pContext->GetCounters();
  g_pContext->ResetCounters();

  m_pRSM->SetRasterizerState(eRasterSolidCullBack);  // the state selected at construction
  m_pRSM->SetDepthStencilState(eDepthOn);
  m_pRSM->SetBlendState(eBlendOff);
  EXPECT_EQ(counters.RSSetState, 0u);
  EXPECT_EQ(counters.OMSetDepthStencilState, 0u);
  EXPECT_EQ(counters.OMSetBlendState, 0u);

  m_pRSM->SetRasterizerState(eRasterSolidCullNone);
  m_pRSM->SetRasterizerState(eRasterSolidCullNone);
  m_pRSM->SetDepthStencilState(eDepthOff);
  m_pRSM->SetBlendState(eBlendAlpha);
  m_pRSM->SetBlendState(eBlendAlpha);
  EXPECT_EQ(counters.RSSetState, 1u);
  EXPECT_EQ(counters.OMSetDepthStencilState, 1u);
  EXPECT_EQ(counters.OMSetBlendState, 1u);
  EXPECT_EQ(m_pRSM->m_iRasterState, eRasterSolidCullNone);
  EXPECT_EQ(m_pRSM->m_iDepthState, eDepthOff);
  EXPECT_EQ(m_pRSM->m_iBlendState, eBlendAlpha);

  // An index outside the table is recorded without a call; the next valid one is issued.
  m_pRSM->SetBlendState(7);
  EXPECT_EQ(counters.OMSetBlendState, 1u);
  EXPECT_EQ(m_pRSM->m_iBlendState, 7);
  // Alpha was the last state issued, but the recorded 7 differs from it, so the call is made
  // again.
  m_pRSM->SetBlendState(eBlendAlpha);
  EXPECT_EQ(counters.OMSetBlendState, 2u);
  m_pRSM->SetRasterizerState(-1);
  EXPECT_EQ(counters.RSSetState, 1u);
}

TEST_F(RenderStateTest, FrameConstantsComeFromTheDevice) {
  // Only the globals change, while the device stays at 64 × 48. That separates the sources: the
  // inverse aspect follows the globals, 720 / 1280 = 0.5625, and the viewports follow the device.
  g_iScreenWidth = 1280;
  g_iScreenHeight = 720;
  m_pRSM->SetFrameConstants(*m_pD3D11, 1.0f, 10000.0f);
  EXPECT_FLOAT_EQ(m_pRSM->m_fAspectInv, 0.5625f);
  EXPECT_EQ(m_pRSM->m_pDSV, m_pD3D11->m_pDepthStencilView);
  EXPECT_EQ(m_pRSM->m_viewport.Width, static_cast<float>(m_iWidth));
  EXPECT_EQ(m_pRSM->m_viewportInt.height, static_cast<uint32_t>(m_iHeight));

  D3DXMATRIX m;
  m_pRSM->GetOrthoMatrix(3, m);
  // Size 3 is an eighth of 64, so the width is 8 and _11 is 0.25.
  EXPECT_FLOAT_EQ(m._11, 2.0f / (m_iWidth * 0.125f));
  // Index 4 lies past the four sizes 0 to 3, so the matrix passed in must keep its diagonal of 2.
  D3DXMATRIX untouched(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2);
  m_pRSM->GetOrthoMatrix(4, untouched);
  EXPECT_EQ(untouched._11, 2.0f);
}

}  // namespace
