// The frame: the scene programme of the current window, the overlays, the copy of
// target 1 onto the back buffer and the present.
#include "demo/sysGraphics.h"

#include "core/sysTimer.h"
#include "fx2d/fxQuadManager.h"
#include "gfx/sysD3D11.h"

namespace {

constexpr int kOutputTarget = 1;

}  // namespace

fxRenderToTexture* sysGraphics::Target(int iId) const {
  if (!m_mapRenderTargets) return nullptr;
  const auto it = m_mapRenderTargets->find(iId);
  return it == m_mapRenderTargets->end() ? nullptr : it->second;
}

bool sysGraphics::Frame() {
  Render();
  m_pD3D11->Present();
  return true;
}

void sysGraphics::Render() {
  const int64_t t = g_pTimer->m_llElapsed;
  m_pD3D11->BeginScene(0.0f, 0.0f, 0.0f, 1.0f);

  fxRenderToTexture* pOutput = Target(kOutputTarget);
  switch (SceneWindowAt(t)) {
    case sysSceneWindow::Kaleidoscope: RenderKaleidoscope(pOutput); break;
    case sysSceneWindow::Sun: RenderSun(pOutput); break;
    case sysSceneWindow::Hypercube: RenderHypercube(pOutput); break;
    case sysSceneWindow::Shroom: RenderShroom(pOutput); break;
    case sysSceneWindow::Ufo: RenderUfo(pOutput); break;
    case sysSceneWindow::Alien: RenderAlien(pOutput); break;
    case sysSceneWindow::Greets: RenderGreets(pOutput); break;
    case sysSceneWindow::None: break;  // target 1 keeps the last picture
  }

  // Overlays into whatever target is bound (target 1 after a programme).
  if (m_pQM->m_upQuad_Radial->Animate()) m_pQM->m_upQuad_Radial->Draw();
  if (m_pQM->m_upQuad_Vignette->m_iActive) m_pQM->m_upQuad_Vignette->Draw();
  if (m_pQM->m_upQuad_Overlay9->Animate()) m_pQM->m_upQuad_Overlay9->Draw();

  m_pD3D11->SetBackBufferRenderTarget();
  fx2dQuad& copy = *m_pQM->m_upQuad_Copy1;
  copy.m_bTextured = 1;
  copy.m_pTexture = pOutput ? pOutput->m_pSRVs[0] : nullptr;
  copy.Draw();
}
