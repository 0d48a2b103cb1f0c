/*
 * Runs three directional blurs as fullscreen quads that differ mainly in the settings they send.
 * Each one finds its shader first and builds the quad only if that succeeds. When rendering,
 * Prepare binds the quad and the pipeline states, and the shader then draws with a small parameter
 * block. The order of values in a block is the contract with the shader, so reordering them
 * changes the picture without any compile error.
 */
#include "fx2d/fx2dDirectional.h"

#include "core/sysTimer.h"
#include "gfx/sysSM.h"

// --- god rays ---------------------------------------------------------------------------

void fx2dQuadGodRay::ResetParameters() {
  m_iSamples = 256;
  m_fDensity = 0.966f;
  m_fWeight = 0.58767f;
  m_fDecay = 0.97815f;
  m_fExposure = 0.92f;
}

bool fx2dQuadGodRay::Create(int iQuadSize, int iDescType) {
  m_pShader = g_pSM ? static_cast<ShaderGodray*>(g_pSM->GetShader(eShaderGodray)) : nullptr;
  if (!m_pShader) return false;
  return fx2dQuadFullscreen::Create(iDescType, iQuadSize);
}

void fx2dQuadGodRay::Render() {
  if (!m_pShader || !m_pVertexBuffer) return;
  Prepare();
  // The sample count goes through ParamI and the other values through ParamF, since one block
  // carries both integers and floats. The last slot is filler.
  const fxParam block[8] = {ParamF(m_f2Position[0]), ParamF(m_f2Position[1]), ParamI(m_iSamples),
                            ParamF(m_fDensity),      ParamF(m_fWeight),      ParamF(m_fDecay),
                            ParamF(m_fExposure),     ParamF(0.0f)};
  m_pShader->Render(m_mWorld, m_mView, Projection(), static_cast<uint32_t>(m_iIndexCount), block, m_pTexture);
}

// --- radial blur ------------------------------------------------------------------------

void fx2dQuadRadialBlur::ResetParameters() {
  m_iSamples = 128;
  m_fLength = 1.0f;
  m_fStrength = 10.0f;
  m_fLuminance = 0.08f;
  m_fMiddleGray = 0.5f;
  m_fWhiteCutoff = 0.8f;
  m_f4Tint = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 0.0f);
}

bool fx2dQuadRadialBlur::Create(int iQuadSize, int iDescType) {
  m_pShader = g_pSM ? static_cast<ShaderRadialblur*>(g_pSM->GetShader(eShaderRadialblur)) : nullptr;
  if (!m_pShader) return false;
  return fx2dQuadFullscreen::Create(iDescType, iQuadSize);
}

void fx2dQuadRadialBlur::Render() {
  if (!m_pShader || !m_pVertexBuffer) return;
  Prepare();
  const fxParam block[4] = {ParamI(m_iSamples), ParamF(m_fLength), ParamF(m_fStrength), ParamF(0.0f)};
  m_pShader->Render(m_mWorld, m_mView, Projection(), static_cast<uint32_t>(m_iIndexCount), block, m_pTexture);
}

// --- motion blur ------------------------------------------------------------------------

void fx2dQuadMotionBlur::ResetParameters() {
  m_fIntensity = 1.0f;
  m_iSamples = 10;
  m_iTargetFPS = 30;
}

bool fx2dQuadMotionBlur::Create(int iQuadSize, int iDescType) {
  m_pShader = g_pSM ? static_cast<ShaderMotionblur*>(g_pSM->GetShader(eShaderMotionblur)) : nullptr;
  if (!m_pShader) return false;
  return fx2dQuadFullscreen::Create(iDescType, iQuadSize);
}

// Both counts become floats before the division, so 45 fps against a target of 30 gives 1.5 rather
// than 1. At 60 fps the result is 2, at 15 fps it is 0.5.
float fx2dQuadMotionBlur::FrameRateScale(int iFPS) const {
  return static_cast<float>(iFPS) / static_cast<float>(m_iTargetFPS);
}

void fx2dQuadMotionBlur::Render() {
  if (!m_pShader || !m_pVertexBuffer) return;
  Prepare();
  // Without a timer the rate counts as 0, which makes the third block value 0 as well.
  const int fps = g_pTimer ? g_pTimer->m_iFPS : 0;
  const float block[4] = {m_fIntensity, 1.0f / static_cast<float>(m_iSamples), FrameRateScale(fps), 0.0f};
  m_pShader->Render(m_mWorld, m_mView, Projection(), static_cast<uint32_t>(m_iIndexCount), block, m_pColor,
                    m_pMotion);
}
