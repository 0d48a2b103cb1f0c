// The quad manager's members after construction and its creation order.
#include <gtest/gtest.h>

#include "gfx/sysSM.h"
#include "gpu_fixture.h"

namespace fx2dtest {
namespace {

// Examines fxQuadManager in three conditions: fully created by the fixture, merely constructed,
// and stopped part way through Create. The first test reads the shared manager behind s->qm, while
// the other two make a local one, so that constructor values and a failed creation can be seen
// without changing the shared object. All of them reach the shaders through g_pSM, so a test that
// alters its table has to put it back.
class QuadManager : public ChainTest {};

TEST_F(QuadManager, BuildsEveryQuadWithItsSizeAndType) {
  const fxQuadManager& qm = *s->qm;
  struct Case {
    const fx2dQuadFullscreen* quad;
    int size, type;
    float w, h;
  };
  // The size index is a power-of-two divisor of the screen: 1 halves both sides, 2 quarters them
  // and 3 gives an eighth.
  const Case cases[] = {
      {qm.m_upQuad_Blur4.get(), 1, 3, kWidth / 2.0f, kHeight / 2.0f},
      {qm.m_upQuad_Blur64.get(), 3, 3, kWidth / 8.0f, kHeight / 8.0f},
      {qm.m_upQuad_BrightPass.get(), 1, 0, kWidth / 2.0f, kHeight / 2.0f},
      {qm.m_upQuad_DOF.get(), 0, 5, kWidth, kHeight},
      {qm.m_upQuad_Kaleidoscope.get(), 2, 0, kWidth / 4.0f, kHeight / 4.0f},
      {qm.m_upQuad_Plasma.get(), 3, 0, kWidth / 8.0f, kHeight / 8.0f},
      {qm.m_upQuad_TexMix.get(), 0, 4, kWidth, kHeight},
  };
  for (const Case& c : cases) {
    EXPECT_NE(c.quad->m_pVertexBuffer, nullptr);
    EXPECT_EQ(c.quad->m_iQuadSize, c.size);
    EXPECT_EQ(c.quad->m_iDescType, c.type);
    EXPECT_FLOAT_EQ(c.quad->m_fWidth, c.w);
    EXPECT_FLOAT_EQ(c.quad->m_fHeight, c.h);
  }
  EXPECT_EQ(qm.m_upQuad_Copy64->m_iQuadSize, 3);
  EXPECT_EQ(qm.m_upQuad_Blend16->m_iBlend, 1);
  EXPECT_EQ(qm.m_upQuad_Logo->m_iDescType, 19);
  EXPECT_EQ(qm.m_upQuad_Logo->m_bTextured, 1);
}

TEST_F(QuadManager, ConstructorValues) {
  // Create is not called here, so the values below come from construction alone.
  const fxQuadManager qm;
  const float kaleidoscope[4] = {0.0001f, 3.5f, 0.2f, 2.0f};
  const float blobs[4] = {0.001f, 7.0f, 0.6f, 1024.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(qm.m_upQuad_Kaleidoscope->m_fValues[i], kaleidoscope[i]);
    EXPECT_FLOAT_EQ(qm.m_upQuad_KaleidoscopeBlobs->m_fValues[i], blobs[i]);
  }
  EXPECT_EQ(qm.m_upQuad_TexMix->m_iMode, 0);
  EXPECT_EQ(qm.m_upQuad_TexMix->m_pTexture1, nullptr);
  EXPECT_EQ(qm.m_upQuad_Vignette->m_iActive, 1);
  EXPECT_FLOAT_EQ(qm.m_upQuad_Vignette->m_fVignetteAlpha, 1.0f);
  EXPECT_EQ(qm.m_upQuad_Blur16->m_pShader, g_pSM->GetShader(eShaderBlur));
  EXPECT_EQ(qm.m_upQuad_PostProcess->m_iQuadSize, 4);  // not created yet
  EXPECT_EQ(qm.m_upQuad_PostProcess->m_iDescType, 20);
  // Index 4095 is far into the table, so the zero there shows that clearing does not stop at the
  // first entries.
  EXPECT_FLOAT_EQ(qm.m_upQuad_DesignLines->m_vec4Table[4095].x, 0.0f);
  EXPECT_FALSE(qm.m_upQuad_GodRay->m_bActive);
}

// Without a brightpass shader the fifth step fails: what came before is built, nothing after.
TEST_F(QuadManager, CreateStopsAtTheFirstFailure) {
  // The shader pointer is kept so that the table can be restored, as the manager behind g_pSM
  // outlives this test's local quads.
  ShaderBase* brightpass = g_pSM->m_pShaders[eShaderBrightpass];
  g_pSM->m_pShaders[eShaderBrightpass] = nullptr;
  fxQuadManager qm;
  const bool created = qm.Create();
  // Restored before the first expectation, with the result held in a bool, so no check runs
  // against the altered table.
  g_pSM->m_pShaders[eShaderBrightpass] = brightpass;

  EXPECT_FALSE(created);
  // A vertex buffer is the sign that a quad's creation step ran to its end.
  EXPECT_NE(qm.m_upQuad_Copy1->m_pVertexBuffer, nullptr);
  EXPECT_NE(qm.m_upQuad_Noise->m_pVertexBuffer, nullptr);
  EXPECT_NE(qm.m_upQuad_Blur64->m_pVertexBuffer, nullptr);
  EXPECT_EQ(qm.m_upQuad_BrightPass->m_pVertexBuffer, nullptr);
  EXPECT_EQ(qm.m_upQuad_DesignLines->m_pVertexBuffer, nullptr);
  EXPECT_EQ(qm.m_upQuad_Logo->m_pVertexBuffer, nullptr);
}

}  // namespace
}  // namespace fx2dtest
