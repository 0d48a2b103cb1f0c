/*
 * Filters the assigned texture through the antialiasing shader in one full-screen draw; Create
 * looks the shader up before building buffers, so a missing shader fails early, and Render then
 * does nothing.
 */
#include "fx2d/fx2dQuadAntiAliasing.h"

#include "gfx/sysRSM.h"
#include "gfx/sysSM.h"

bool fx2dQuadAntiAliasing::Create(int iQuadSize, int iDescType) {
  m_pShader = g_pSM ? static_cast<ShaderAntialiasing*>(g_pSM->GetShader(eShaderAntialiasing)) : nullptr;
  if (!m_pShader) return false;
  return fx2dQuadFullscreen::Create(iDescType, iQuadSize);
}

void fx2dQuadAntiAliasing::Render() {
  if (!m_pShader || !m_pVertexBuffer) return;
  Prepare();
  const float block[2] = {g_pRSM->m_fPixelWidth, g_pRSM->m_fPixelHeight};
  m_pShader->Render(m_mWorld, m_mView, Projection(), static_cast<uint32_t>(m_iIndexCount), block, m_pTexture);
}
