/*
 * Holds the default settings of three glow effects and draws one of them, the pseudo lens flare,
 * as a fullscreen quad. Resetting restores the look but leaves the active switch as it was.
 */
#include "fx2d/fx2dGlow.h"

#include "fx2d/fx2dSharedQuads.h"
#include "gfx/sysSM.h"

void fx2dBloom::ResetParameters() {
  m_qsBlurTexSize = fxDescQuad::eSizeQuad_64;
  m_iBlurPasses = 32;
  m_fLuminance = 0.08f;
  m_fMiddleGray = 0.5f;
  m_fWhiteCutoff = 0.8f;
  m_f4Tint = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 0.0f);
}

void fx2dAnamorphicLensFlare::ResetParameters() {
  m_iBlurPasses = 32;
  m_fLuminance = 0.08f;
  m_fMiddleGray = 0.5f;
  m_fWhiteCutoff = 0.8f;
  m_f4Tint = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 0.0f);
}

void fx2dQuadPseudoLensFlare::ResetParameters() {
  m_fAspectFactor = 1.0f;
  m_bDirt = true;
  m_iBlurPasses = 16;
  m_fLuminance = 0.08f;
  m_fMiddleGray = 0.5f;
  m_fWhiteCutoff = 0.8f;
  m_f4Tint = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 0.0f);
  m_iGhosts = 4;
  m_bHalos = true;
}

bool fx2dQuadPseudoLensFlare::Create(int iQuadSize, int iDescType) {
  m_pShader = g_pSM ? static_cast<ShaderPseudoLensflare*>(g_pSM->GetShader(eShaderPseudoLensflare)) : nullptr;
  if (!m_pShader) return false;
  return fx2dQuadFullscreen::Create(iDescType, iQuadSize);
}

void fx2dQuadPseudoLensFlare::Render() {
  if (!m_pShader || !m_pVertexBuffer) return;
  Prepare();
  // Height over width, scaled by the setting: a 1920 × 1080 screen with a factor of 1 gives
  // 0.5625. The screen size is read at each draw, so the ratio follows a resize.
  const float aspect = (ScreenHeightF() / ScreenWidthF()) * m_fAspectFactor;
  const fxParam block[4] = {ParamF(aspect), ParamI(m_iGhosts), ParamI(m_bHalos ? 1 : 0), ParamF(0.0f)};
  m_pShader->Render(m_mWorld, m_mView, Projection(), static_cast<uint32_t>(m_iIndexCount), block, m_pTexture);
}
