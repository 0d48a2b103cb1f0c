/*
 * Draws the shared full-screen quads, each by the same path: leave if the shader or geometry is
 * absent, call Prepare, pack the parameters into 32-bit words in the shader's order, then render
 * with the projection of the quad's size. The values are members that callers set beforehand, or
 * arguments for blur and plasma. Two quads keep state between frames: the kaleidoscope holds an
 * audio level and the design lines keep a table that FillTable must refresh before Draw.
 */
#include "fx2d/fx2dSharedQuads.h"

#include <algorithm>
#include <cmath>

#include "core/sysTimer.h"
#include "gfx/sysRSM.h"
#include "gfx/sysSM.h"
#include "gfx/sysTM.h"
#include "platform/sysSound.h"
#include "platform/sysWindow.h"

float ScreenWidthF() { return static_cast<float>(g_iScreenWidth); }
float ScreenHeightF() { return static_cast<float>(g_iScreenHeight); }

// --- blur -------------------------------------------------------------------------------

fx2dQuadBlur::fx2dQuadBlur()
    : m_pShader(g_pSM ? static_cast<ShaderBlur*>(g_pSM->GetShader(eShaderBlur)) : nullptr) {}

void fx2dQuadBlur::Draw(gpu::ShaderResourceView* pTexture, int iSelector, float fScale) {
  if (!m_pShader || !m_pVertexBuffer) return;
  Prepare();
  // The step is one pixel of the screen whatever the quad's size: on a 1920-wide screen the
  // eighth-size blur also gets 1/1920. A wider reach comes from fScale, not from this pair.
  const fxParam block[4] = {ParamF(1.0f / ScreenWidthF()), ParamF(1.0f / ScreenHeightF()),
                            ParamI(iSelector), ParamF(fScale)};
  m_pShader->Render(m_mWorld, m_mView, Projection(), static_cast<uint32_t>(m_iIndexCount), block, pTexture);
}

// --- bright pass ------------------------------------------------------------------------

void fx2dQuadBrightPass::Draw() {
  if (!m_pShader || !m_pVertexBuffer) return;
  Prepare();
  // The zero in the fourth word fills the first group of four, so the tint starts at word 4 and
  // occupies a group of its own.
  const fxParam block[8] = {ParamF(m_fLuminance), ParamF(m_fMiddleGray), ParamF(m_fWhiteCutoff),
                            ParamF(0.0f),         ParamF(m_f4Tint.x),    ParamF(m_f4Tint.y),
                            ParamF(m_f4Tint.z),   ParamF(m_f4Tint.w)};
  m_pShader->Render(m_mWorld, m_mView, Projection(), static_cast<uint32_t>(m_iIndexCount), block, m_pTexture);
}

// --- texture mix ------------------------------------------------------------------------

void fx2dQuadTexMix::Draw() {
  if (!m_pShader || !m_pVertexBuffer) return;
  Prepare();
  const fxParam block[4] = {ParamI(m_iMode), ParamF(m_fFactor), ParamF(ScreenWidthF()),
                            ParamF(ScreenHeightF())};
  m_pShader->Render(m_mWorld, m_mView, Projection(), static_cast<uint32_t>(m_iIndexCount), block,
                    m_pTexture1, m_pTexture2, m_pTexture3);
}

// --- vignette ---------------------------------------------------------------------------

void fx2dQuadVignette::Draw() {
  if (!m_pShader || !m_pVertexBuffer) return;
  Prepare();
  m_bTextured = 1;
  m_iBlend = 1;
  m_iFlag = 1;
  m_fAlpha = m_fVignetteAlpha;
  // Must follow Prepare, which selects blend 0; set earlier, alpha blending would be undone and
  // the vignette would replace the picture instead of being laid over it.
  g_pRSM->SetBlendState(eBlendAlpha);
  // The alpha comes from m_fVignetteAlpha, copied into m_fAlpha on each draw, so a value written
  // straight to m_fAlpha is lost.
  const fxParam block[4] = {ParamI(1), ParamI(1), ParamF(m_fAlpha), ParamI(1)};
  gpu::ShaderResourceView* pVignette = g_pTM ? g_pTM->GetExternTexture(3) : nullptr;
  m_pShader->Render(m_mWorld, m_mView, Projection(), static_cast<uint32_t>(m_iIndexCount), block, pVignette);
}

// --- kaleidoscope -----------------------------------------------------------------------

fx2dQuadKaleidoscope::fx2dQuadKaleidoscope(float f0, float f1, float f2, float f3)
    : m_fValues{f0, f1, f2, f3} {}

// With the last sample at 1000 ms, a call at 1199 keeps the level and one at 1200 takes a new one.
// The sample time starts at 0, so the level stays 0 until the clock reaches 200. Without a sound
// object the sample is 0.
void fx2dQuadKaleidoscope::SampleAudio() {
  const int64_t now = g_pTimer ? g_pTimer->m_llElapsed : 0;
  // The level is held between samples so the pattern pulses with the beat instead of
  // flickering with every audio block.
  if (now - m_llAudioSampleTime >= kAudioRefreshMs) {
    m_llAudioSampleTime = now;
    m_fAudioValue = g_pSound ? g_pSound->m_fPeak : 0.0f;
  }
}

void fx2dQuadKaleidoscope::Draw() {
  if (!m_pShader || !m_pVertexBuffer) return;
  Prepare();
  const int64_t now = g_pTimer ? g_pTimer->m_llElapsed : 0;
  // Sampling comes before the block is packed, so a level refreshed in this frame is already used
  // by this draw.
  SampleAudio();
  const fxParam block[8] = {ParamF(m_fWidth),      ParamF(m_fHeight),     ParamF(static_cast<float>(now)),
                            ParamF(m_fAudioValue), ParamF(m_fValues[0]), ParamF(m_fValues[1]),
                            ParamF(m_fValues[2]),  ParamF(m_fValues[3])};
  m_pShader->Render(m_mWorld, m_mView, Projection(), static_cast<uint32_t>(m_iIndexCount), block, m_pTexture);
}

// --- plasma -----------------------------------------------------------------------------

void fx2dQuadPlasma::Draw(const float block[4]) {
  if (!m_pShader || !m_pVertexBuffer) return;
  Prepare();
  m_pShader->Render(m_mWorld, m_mView, Projection(), static_cast<uint32_t>(m_iIndexCount), block, m_pTexture);
}

// --- design lines -----------------------------------------------------------------------

fx2dQuadDesignLines::fx2dQuadDesignLines() {
  // FillTable writes only x, and only for rows within the screen height, so this is what gives y,
  // z, w and the remaining rows a defined value.
  std::fill(std::begin(m_vec4Table), std::end(m_vec4Table), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f));
}

// At 3000 ms the base is 0.5, so row 0 gets sin(0.5), about 0.479, and row 500 gets sin(1.0),
// about 0.841. Negative sines are clamped to 0. A negative height gives no rows, and heights above
// 4096 stop at the table's end.
void fx2dQuadDesignLines::FillTable(int64_t llElapsed, int iScreenHeight) {
  const int rows = std::min(std::max(iScreenHeight, 0), kTableSize);
  const float base = static_cast<float>(llElapsed - 2500) * 0.001f;
  for (int i = 0; i < rows; ++i) {
    const float s = std::sin(base + static_cast<float>(i) * 0.001f);
    m_vec4Table[i].x = std::clamp(s, 0.0f, 1.0f);
  }
}

void fx2dQuadDesignLines::Draw() {
  if (!m_pShader || !m_pVertexBuffer) return;
  // The table travels separately from the block, so it has to reach the shader before Render
  // issues the draw.
  m_pShader->SetPoints(m_vec4Table);
  Prepare();
  const float w = ScreenWidthF();
  const float h = ScreenHeightF();
  const float block[4] = {w, h, 1.0f / w, 1.0f / h};
  m_pShader->Render(m_mWorld, m_mView, Projection(), static_cast<uint32_t>(m_iIndexCount), block, m_pTexture);
}
