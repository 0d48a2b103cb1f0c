/*
 * Packs the colour settings, screen size, clock, audio peak and one random number into thirteen
 * four-word groups and draws them in a single full-screen pass. RenderComposite reads the globals
 * and hands them to FillBlock, which depends only on its arguments and the members. Advance
 * replaces RenderComposite on a frame that is not drawn.
 */
#include "fx2d/fx2dQuadPostCollection.h"

#include "core/sysRandom.h"
#include "core/sysTimer.h"
#include "gfx/sysSM.h"
#include "platform/sysSound.h"
#include "platform/sysWindow.h"

namespace {

void SetGroup(fxPostCollectionBlock& b, int g, const D3DXVECTOR4& v) {
  b.m_values[g][0] = ParamF(v.x);
  b.m_values[g][1] = ParamF(v.y);
  b.m_values[g][2] = ParamF(v.z);
  b.m_values[g][3] = ParamF(v.w);
}

}  // namespace

bool fx2dQuadPostCollection::Create(int iQuadSize, int iDescType) {
  m_pShader = g_pSM ? static_cast<ShaderPostProcess*>(g_pSM->GetShader(eShaderPostProcess)) : nullptr;
  if (!m_pShader) return false;
  return fx2dQuadFullscreen::Create(iDescType, iQuadSize);
}

fxPostCollectionBlock fx2dQuadPostCollection::FillBlock(int iScreenWidth, int iScreenHeight, int64_t llElapsed,
                                                        float fPeak, float fRandom) const {
  fxPostCollectionBlock b;
  const float w = static_cast<float>(iScreenWidth);
  const float h = static_cast<float>(iScreenHeight);
  SetGroup(b, 0, D3DXVECTOR4(w, h, 1.0f / w, 1.0f / h));
  // The float holds whole milliseconds exactly up to 16,777,216, about 4.7 hours of demo time;
  // later values are rounded.
  b.m_values[1][0] = ParamF(static_cast<float>(llElapsed));
  b.m_values[1][1] = ParamF(fPeak);
  b.m_values[2][0] = ParamF(fRandom);
  SetGroup(b, 3, m_vec4PixelDistortion);
  SetGroup(b, 4, m_vec4Noise);
  SetGroup(b, 5, m_vec4Greyscale);
  // The three switches go in as integers 0 or 1 while gamma beside them is a float, so the group
  // cannot go through SetGroup, which writes four floats.
  b.m_values[6][0] = ParamI(m_bBlackAndWhite ? 1 : 0);
  b.m_values[6][1] = ParamI(m_bSepia ? 1 : 0);
  b.m_values[6][2] = ParamI(m_bInvert ? 1 : 0);
  b.m_values[6][3] = ParamF(m_fGamma);
  SetGroup(b, 7, m_vec4HueShift);
  SetGroup(b, 8, m_vec4Complement);
  SetGroup(b, 9, m_vec4Desaturate);
  SetGroup(b, 10, m_vec4Contrast);
  SetGroup(b, 11, m_vec4Interlace);
  SetGroup(b, 12, m_vec4Tint);
  return b;
}

void fx2dQuadPostCollection::RenderComposite() {
  if (!m_pShader || !m_pVertexBuffer) return;
  Prepare();
  const int64_t now = g_pTimer ? g_pTimer->m_llElapsed : 0;
  const float peak = g_pSound ? g_pSound->m_fPeak : 0.0f;
  // Exactly one number is drawn per composite, and Advance has to match that count.
  const float random = static_cast<float>(sysRand()) / 32767.0f;
  const fxPostCollectionBlock block = FillBlock(g_iScreenWidth, g_iScreenHeight, now, peak, random);
  m_pShader->Render(m_mWorld, m_mView, Projection(), static_cast<uint32_t>(m_iIndexCount), &block, m_pTexture);
}

void fx2dQuadPostCollection::Advance() {
  // The guard repeats RenderComposite's, so the generator moves only when a drawn frame would have
  // moved it and later random values stay the same either way.
  if (!m_pShader || !m_pVertexBuffer) return;
  sysRand();
}
