// The seven scene programmes: each writes its effect preset, renders its picture into the
// scene targets, and runs the post chain into the output target.
#include <cmath>

#include "c4e/c4eLoader.h"
#include "core/sysTimer.h"
#include "demo/fx3dBillboardBase.h"
#include "demo/fx3dInstanceQuads.h"
#include "demo/fx3dParticleSet.h"
#include "demo/sysFOV.h"
#include "demo/sysGraphics.h"
#include "demo/sysPresets.h"
#include "fx2d/fxPostChain.h"
#include "fx2d/fxQuadManager.h"
#include "gfx/ShaderFamily.h"
#include "gfx/sysRSM.h"
#include "gfx/sysTM.h"

namespace {

// The instanced quads appear in the kaleidoscope window from this time on.
constexpr float kInstanceQuadsFromMs = 6700.0f;

// Built-in texture indices.
constexpr int kTextureNoise = 0;
constexpr int kTextureSnail = 1;
constexpr int kTextureParticleDot = 6;

// Texture-mix modes of the programmes.
constexpr int kMixKaleidoscope = 4;
constexpr int kMixPlasma = 3;

// Rounds the argument to single precision before taking the sine in double precision, then rounds
// the result. Dropping the inner cast would slightly change the values.
float SinF(double dArg) { return static_cast<float>(std::sin(static_cast<double>(static_cast<float>(dArg)))); }

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

// A missing target yields a null view, so callers can pass the result on without a test of their
// own.
gpu::ShaderResourceView* FirstView(fxRenderToTexture* pTarget) { return pTarget ? pTarget->m_pSRVs[0] : nullptr; }

void Bind(fxRenderToTexture* pTarget) {
  if (pTarget) pTarget->SetAsTarget();
}

// Falls back to the origin when the scene has no current camera.
D3DXVECTOR3 CameraPosition(c4eScene& scene) {
  c4eCamera* pCamera = scene.CurrentCamera();
  return pCamera ? pCamera->position : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

}  // namespace

// The index is not range-checked and must be 0 to 6. Advance gets it by casting a sysSceneWindow,
// so those enumerators have to keep the order of the preset table.
void sysGraphics::ApplyWindowPreset(int iWindow) {
  sysEffectSet fx;
  fx.pAntiAliasing = m_pQM->m_upQuad_AntiAliasing.get();
  fx.pRadialBlur = m_pQM->m_upQuad_RadialBlur.get();
  fx.pDOF = m_pQM->m_upQuad_DOF.get();
  fx.pBokeh = m_pBokeh;
  fx.pMotionBlur = m_pQM->m_upQuad_MotionBlur.get();
  fx.pGodRay = m_pQM->m_upQuad_GodRay.get();
  fx.pPseudoLensFlare = m_pQM->m_upQuad_PseudoLensFlare.get();
  fx.pAnamorphic = m_pAnamorphicLensFlare;
  fx.pBloom = m_pBloom;
  fx.pPostProcess = m_pQM->m_upQuad_PostProcess.get();
  ApplyPreset(kEffectPresets[iWindow], fx);
}

// The field of view goes first because the projection is built from it. RenderGreets sets the
// angle itself and therefore calls only the second step.
void sysGraphics::UpdateProjection() {
  m_pFOV->UpdateFOV();
  m_pFOV->UpdateProjection();
}

// Draws one scene into target 0, cleared to opaque black, so whatever an earlier pass left there
// is lost. Without that target the scene is not updated either.
void sysGraphics::ScenePass(int iScene, const D3DXMATRIX& mProjection) {
  fxRenderToTexture* pScene = Target(0);
  if (!pScene) return;
  pScene->SetAsTarget();
  pScene->ClearTargets(true, 0.0f, 0.0f, 0.0f, 1.0f);
  c4eScene& scene = *m_pLoader->scenes[static_cast<size_t>(iScene)];
  scene.Update();
  scene.Render(mProjection);
}

// Counterpart of ScenePass for a frame that is not drawn. It keeps the same test for target 0, so
// a scene moves on under the same condition in both.
void sysGraphics::AdvanceScene(int iScene, const D3DXMATRIX& mProjection) {
  if (!Target(0)) return;
  c4eScene& scene = *m_pLoader->scenes[static_cast<size_t>(iScene)];
  scene.Advance();
  scene.Track(mProjection);
}

// The chain starts with the finished picture in target 3; here it is copied from the scene target,
// so anything to be seen through the post effects must be drawn before this call.
void sysGraphics::FinishScene(fxRenderToTexture* pOutput) {
  m_pPostChain->CopyTarget(0, 3);
  m_pPostChain->Run(pOutput);
}

// The picture passes through several targets: the two kaleidoscope quads fill 7 and 8, the mix
// joins them in 4, and a copy goes to 3 for the post chain.
void sysGraphics::RenderKaleidoscope(fxRenderToTexture* pOutput) {
  const float tf = static_cast<float>(g_pTimer->m_llElapsed);
  ApplyWindowPreset(0);
  fx2dQuadKaleidoscope& kaleidoscope = *m_pQM->m_upQuad_Kaleidoscope;
  fx2dQuadKaleidoscope& blobs = *m_pQM->m_upQuad_KaleidoscopeBlobs;
  const float kaleidoscopeValues[4] = {0.001f, 3.5f, 0.6f, 2.0f};
  const float blobValues[4] = {0.005f, 7.0f, 0.6f, 512.0f};
  for (int i = 0; i < 4; ++i) {
    kaleidoscope.m_fValues[i] = kaleidoscopeValues[i];
    blobs.m_fValues[i] = blobValues[i];
  }

  Bind(Target(7));
  kaleidoscope.m_pTexture = m_pTM->GetExternTexture(kTextureSnail);
  kaleidoscope.Draw();
  Bind(Target(8));
  blobs.m_pTexture = m_pTM->GetExternTexture(kTextureNoise);
  blobs.Draw();

  Bind(Target(4));
  fx2dQuadTexMix& mix = *m_pQM->m_upQuad_TexMix;
  mix.m_iMode = kMixKaleidoscope;
  mix.m_fFactor = 0.5f;
  mix.m_pTexture1 = FirstView(Target(7));
  mix.m_pTexture2 = FirstView(Target(8));
  mix.m_pTexture3 = nullptr;
  mix.Draw();

  m_pPostChain->CopyTarget(4, 3);
  // The start time is inclusive: 6699 ms draws no quads, 6700 ms does, just as the logo's last key
  // ends. The quads carry the mixed picture in target 4 as their texture.
  if (tf >= kInstanceQuadsFromMs && m_pInstanceQuads) {
    m_pInstanceQuads->texture = FirstView(Target(4));
    // With identity world and view matrices the quads are placed directly in view space. This
    // programme does not refresh the projection, so it uses the one last computed.
    const D3DXMATRIX identity = Identity();
    m_pInstanceQuads->Draw(KaleidoscopeInstanceCount(tf), identity, identity, m_pFOV->m_mProjection);
  }
  m_pPostChain->Run(pOutput);

  // Drawn after the chain, so the post effects do not alter the logo. Animate both advances it and
  // tells whether it is to be drawn now.
  if (m_pQM->m_upQuad_Logo->Animate()) m_pQM->m_upQuad_Logo->Draw();
}

void sysGraphics::RenderSun(fxRenderToTexture* pOutput) {
  ApplyWindowPreset(1);
  UpdateProjection();
  const D3DXMATRIX mProjection = m_pFOV->m_mProjection;
  ScenePass(eSceneSun, mProjection);

  // Runs after the scene pass, so that camera and view belong to this frame, and before
  // FinishScene, so that the billboard is part of the picture the chain receives. Without a sun
  // light the god rays keep their former position.
  if (m_pSunLight) {
    c4eScene& scene = *m_pLoader->scenes[eSceneSun];
    const D3DXVECTOR3 vCamera = CameraPosition(scene);
    const D3DXMATRIX mWorld = m_pSunLight->world;
    const D3DXMATRIX mView = scene.view;
    if (m_pBillboard) {
      m_pBillboard->SetupVertices();
      m_pBillboard->Draw(mProjection, mWorld, vCamera, mView);
    }
    PlaceGodRay(mProjection);
  }
  FinishScene(pOutput);
}

// Projects the sun light's place through the scene's view to a fraction of the screen, which the
// god-ray quad takes as its centre. The light must exist; both callers test for it.
void sysGraphics::PlaceGodRay(const D3DXMATRIX& mProjection) {
  const gpu::Viewport& vp = g_pRSM->m_viewport;
  const D3DXVIEWPORT viewport{vp.TopLeftX, vp.TopLeftY, vp.Width, vp.Height, vp.MinDepth, vp.MaxDepth};
  const D3DXVECTOR2 position = ScreenFraction(mProjection, m_pLoader->scenes[eSceneSun]->view, m_pSunLight->world,
                                              viewport, g_pRSM->m_fPixelWidth, g_pRSM->m_fPixelHeight);
  m_pQM->m_upQuad_GodRay->m_f2Position[0] = position.x;
  m_pQM->m_upQuad_GodRay->m_f2Position[1] = position.y;
}

// The plain path, shared in form with RenderShroom and RenderUfo: preset, projection, scene,
// chain. Only the preset row and the scene differ.
void sysGraphics::RenderHypercube(fxRenderToTexture* pOutput) {
  ApplyWindowPreset(2);
  UpdateProjection();
  ScenePass(eSceneHypercube, m_pFOV->m_mProjection);
  FinishScene(pOutput);
}

void sysGraphics::RenderShroom(fxRenderToTexture* pOutput) {
  ApplyWindowPreset(3);
  UpdateProjection();
  ScenePass(eSceneShroom, m_pFOV->m_mProjection);
  FinishScene(pOutput);
}

void sysGraphics::RenderUfo(fxRenderToTexture* pOutput) {
  ApplyWindowPreset(4);
  UpdateProjection();
  ScenePass(eSceneUfo, m_pFOV->m_mProjection);
  FinishScene(pOutput);
}

void sysGraphics::RenderAlien(fxRenderToTexture* pOutput) {
  const float tf = static_cast<float>(g_pTimer->m_llElapsed);
  ApplyWindowPreset(5);
  UpdateProjection();
  const D3DXMATRIX mProjection = m_pFOV->m_mProjection;
  ScenePass(eSceneAlien, mProjection);

  // The scene's rendering may leave other states bound, so the particles set what they need: no
  // culling, depth on, no blending.
  g_pRSM->SetRasterizerState(eRasterSolidCullNone);
  g_pRSM->SetDepthStencilState(eDepthOn);
  g_pRSM->SetBlendState(eBlendOff);

  ShaderParticleCurl* pShader = m_pParticles ? m_pParticles->shader : nullptr;
  if (pShader && pShader->m_iDrawCount > 0) {
    c4eScene& scene = *m_pLoader->scenes[eSceneAlien];
    ShaderParticleCurl::BlockA blockA{};
    blockA.iCount = 1;
    // Each axis swings between -128 and 128 at its own rate. With time in milliseconds, x repeats
    // after about 6283 ms, y after half and z after a third of that.
    blockA.vec4First[0] = D3DXVECTOR4(128.0f * SinF(tf * 0.001), 128.0f * SinF(tf * 0.002), 128.0f * SinF(tf * 0.003),
                                      512.0f);
    blockA.vec4Second[0] = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 0.0f);
    const D3DXVECTOR3 vCamera = CameraPosition(scene);
    float blockB[4] = {vCamera.x, vCamera.y, vCamera.z, 0.0f};
    pShader->Render(Identity(), scene.view, mProjection, blockA, blockB,
                    m_pTM->GetExternTexture(kTextureParticleDot));
  }
  FinishScene(pOutput);
}

void sysGraphics::RenderGreets(fxRenderToTexture* pOutput) {
  const int64_t t = g_pTimer->m_llElapsed;
  ApplyWindowPreset(6);
  m_pFOV->m_fFOV = kDefaultFovDegrees;
  m_pFOV->UpdateProjection();
  const D3DXMATRIX mProjection = m_pFOV->m_mProjection;

  // Both scenes are drawn into target 0, and each pass clears it, so the first picture must be
  // copied out before the second pass begins.
  ScenePass(eSceneGreets, mProjection);
  m_pPostChain->CopyTarget(0, 1);
  ScenePass(eSceneCreds, mProjection);
  m_pPostChain->CopyTarget(0, 2);

  Bind(Target(15));
  // Milliseconds become seconds in double precision before narrowing: 75500 gives 75.5.
  const float block[4] = {static_cast<float>(static_cast<double>(t) / 1000.0), 0.0f, 0.0f, 0.0f};
  m_pQM->m_upQuad_Plasma->Draw(block);

  Bind(Target(3));
  fx2dQuadTexMix& mix = *m_pQM->m_upQuad_TexMix;
  mix.m_iMode = kMixPlasma;
  mix.m_fFactor = 0.0f;
  mix.m_pTexture1 = FirstView(Target(1));
  mix.m_pTexture2 = FirstView(Target(2));
  mix.m_pTexture3 = FirstView(Target(15));
  mix.Draw();

  // Target 0 still holds the second scene alone. The copy leaves the mixed picture in both 0 and
  // 3, as FinishScene does for the other scenes.
  m_pPostChain->CopyTarget(3, 0);
  m_pPostChain->Run(pOutput);
}

// Every programme's changes that outlive its frame, in the order the programme makes them
// (the shared generator is drawn by the scene shake first, then by the composite).
void sysGraphics::Advance() {
  const int64_t t = g_pTimer->m_llElapsed;
  const sysSceneWindow eWindow = SceneWindowAt(t);
  // None has no row in the preset table, so it must not reach the cast.
  if (eWindow != sysSceneWindow::None) ApplyWindowPreset(static_cast<int>(eWindow));
  switch (eWindow) {
    case sysSceneWindow::Kaleidoscope:
      for (fx2dQuadKaleidoscope* pQuad :
           {m_pQM->m_upQuad_Kaleidoscope.get(), m_pQM->m_upQuad_KaleidoscopeBlobs.get()}) {
        if (pQuad->m_pShader && pQuad->m_pVertexBuffer) pQuad->SampleAudio();
      }
      break;
    case sysSceneWindow::Sun:
      UpdateProjection();
      AdvanceScene(eSceneSun, m_pFOV->m_mProjection);
      // The god rays keep the sun's place for the windows after this one.
      if (m_pSunLight) PlaceGodRay(m_pFOV->m_mProjection);
      break;
    case sysSceneWindow::Hypercube:
    case sysSceneWindow::Shroom:
    case sysSceneWindow::Ufo:
      UpdateProjection();
      AdvanceScene(eWindow == sysSceneWindow::Hypercube ? eSceneHypercube
                   : eWindow == sysSceneWindow::Shroom  ? eSceneShroom
                                                        : eSceneUfo,
                   m_pFOV->m_mProjection);
      break;
    case sysSceneWindow::Alien:
      UpdateProjection();
      AdvanceScene(eSceneAlien, m_pFOV->m_mProjection);
      // The same test as in RenderAlien, so the particles advance only when they would also have
      // been drawn.
      if (ShaderParticleCurl* pShader = m_pParticles ? m_pParticles->shader : nullptr) {
        if (pShader->m_iDrawCount > 0) pShader->Advance();
      }
      break;
    case sysSceneWindow::Greets:
      m_pFOV->m_fFOV = kDefaultFovDegrees;
      m_pFOV->UpdateProjection();
      // Same order as in RenderGreets; swapping the scenes would change which of them gets which
      // numbers from the shared generator.
      AdvanceScene(eSceneGreets, m_pFOV->m_mProjection);
      AdvanceScene(eSceneCreds, m_pFOV->m_mProjection);
      break;
    case sysSceneWindow::None: break;
  }
  if (eWindow != sysSceneWindow::None) m_pPostChain->Advance();
  if (eWindow == sysSceneWindow::Kaleidoscope) m_pQM->m_upQuad_Logo->Animate();
  // These two run outside the switch and without a window test, so the flashes and the closing
  // fade keep time even when no scene window is active.
  m_pQM->m_upQuad_Radial->Animate();
  m_pQM->m_upQuad_Overlay9->Animate();
}
