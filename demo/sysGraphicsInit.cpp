// Start-up and shutdown of the graphics owner: the twenty steps in their fixed order, the
// scene set-up with its scripted cues and curves, the particle set-up, and the release of
// everything in reverse.
#include <new>

#include "c4e/ShaderC4E.h"
#include "c4e/c4eLoader.h"
#include "core/sysException.h"
#include "core/sysRandom.h"
#include "demo/fx3dBillboardBase.h"
#include "demo/fx3dInstanceQuads.h"
#include "demo/fx3dParticleSet.h"
#include "demo/sysFOV.h"
#include "demo/sysGraphics.h"
#include "demo/sysOverlayKeys.h"
#include "fx2d/fxPostChain.h"
#include "fx2d/fxQuadManager.h"
#include "gfx/ShaderFamily.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysFont.h"
#include "gfx/sysRSM.h"
#include "gfx/sysSM.h"
#include "gfx/sysTM.h"
#include "platform/sysMessageBox.h"
#include "platform/sysSound.h"
#include "platform/sysWindow.h"

namespace {

constexpr const char* kFile = "sysGraphics.cpp";
constexpr int kLineInitBillboards = 1053;
constexpr int kLineInitInstanceQuads = 1061;
// Our own line for a shroom scene without its two pulsing materials.
constexpr int kLineShroomMaterial = 1136;

constexpr uint32_t kRandomSeed = 1337;
constexpr float kScreenNear = 1.0f;
constexpr float kScreenFar = 10000.0f;
constexpr int kLoadingDescType = 1;

// The shroom pulses: level 0.33 → 1.0 → 0.33 every 800 ms, M1 400 ms behind M2.
constexpr float kShroomLow = 0.33f;
constexpr float kShroomHigh = 1.0f;
constexpr int kShroomPulses = 16;

sysCuePayload SceneCue(int64_t llDue, int32_t iCamera, float fSpeed, int32_t iJumpFrame) {
  sysCuePayload payload;
  payload.SetDue(llDue);
  payload.SetInt(kC4eCueCamera, iCamera);
  payload.SetFloat(kC4eCueSpeed, fSpeed);
  payload.SetInt(kC4eCueJumpFrame, iJumpFrame);
  return payload;
}

c4eMaterial* FindMaterial(c4eScene& scene, const std::wstring& strName) {
  for (const auto& material : scene.materials) {
    if (material && material->name == strName) return material.get();
  }
  throw sysException(sysTextMessage(kFile, kLineShroomMaterial, "sysGraphics::InitScenes", L"material: " + strName));
}

template <typename T>
void DeleteAndNull(T*& p) {
  delete p;
  p = nullptr;
}

D3DXVECTOR4 MeshColour(const c4ePolyObject& mesh) {
  return mesh.material ? mesh.material->block1.colour : kC4eFallbackColour;
}

}  // namespace

const wchar_t* const kSceneFiles[eSceneCount] = {
    L"kaleidoscope.c4e", L"sun.c4e", L"hypercube.c4e", L"shroom.c4e",
    L"ufo.c4e",          L"alien.c4e", L"greets.c4e",  L"creds.c4e",
};

sysGraphics::~sysGraphics() { Shutdown(); }

bool sysGraphics::Initialize(int iWidth, int iHeight, bool bVsync, bool bFullscreen, sysWindow* hWnd) {
  m_iWidth = iWidth;
  m_iHeight = iHeight;
  m_bVsync = bVsync;
  m_bFullscreen = bFullscreen;
  m_hWnd = hWnd;

  // 1. Every later rand() (the particles first) follows this seed.
  sysSrand(kRandomSeed);

  // 2. Device, swap chain, screen targets.
  m_pD3D11 = new (std::nothrow) sysD3D11();
  if (!m_pD3D11) return false;
  if (!m_pD3D11->Initialize(m_bVsync, m_iWidth, m_iHeight, m_bFullscreen, m_hWnd ? m_hWnd->GetSdlWindow() : nullptr,
                            kScreenFar, kScreenNear)) {
    ShowStepErrorMessageBox(m_hWnd, L"m_pD3D11->Initialize");
    return false;
  }
  g_pD3D11 = m_pD3D11;
  g_pDevice = m_pD3D11->m_pDevice;
  g_pContext = m_pD3D11->m_pContext;
  if (m_hWnd && m_pD3D11->m_pSwapChain) {
    // Leaving full screen through the swap chain restores the display mode of the window.
    sysWindow* pWindow = m_hWnd;
    m_pD3D11->m_pSwapChain->SetFullscreenHandler([pWindow](bool bFullscreenOn) {
      if (!bFullscreenOn) pWindow->RestoreDisplayMode();
      return S_OK;
    });
  }

  // 3. Status-text font.
  m_pFont = new (std::nothrow) sysFont(g_pDevice, g_pContext, L"Arial");
  if (!m_pFont) return false;
  g_pFont = m_pFont;

  // 4. Audio: always succeeds, silent without a device or the file.
  m_pSound = new (std::nothrow) sysSound();
  if (!m_pSound) return false;
  if (!m_bSilent) m_pSound->Create();
  g_pSound = m_pSound;

  // 5. Render states and the frame constants they carry.
  m_pRSM = new sysRSM();
  m_pRSM->SetFrameConstants(*m_pD3D11, kScreenNear, kScreenFar);
  g_pRSM = m_pRSM;

  // 6. Every shader, the scene shader's factory handed in for slot 5.
  m_pSM = new sysSM(&CreateShaderC4E);
  g_pSM = m_pSM;

  // 7. Textures.
  m_pTM = new (std::nothrow) sysTM();
  if (!m_pTM) return false;
  g_pTM = m_pTM;
  m_pTM->LoadBuiltinTextures(g_pDevice);

  // 8. The loading picture.
  if (!ShowLoadingScreen()) return false;

  // 9. Render targets 0 … 15.
  m_mapRenderTargets = CreateRenderTargets();

  // 10. Quads and the overlay keys.
  m_pQM = new (std::nothrow) fxQuadManager();
  if (!m_pQM) return false;
  if (!m_pQM->Create()) {
    ShowStepErrorMessageBox(m_hWnd, L"m_pQM->Create");
    return false;
  }
  AddOverlayKeys(*m_pQM);

  // 11. The post chain; its bokeh, bloom and flare arrive in steps 17 to 19.
  m_pPostChain = new (std::nothrow) fxPostChain(nullptr, nullptr, nullptr, m_mapRenderTargets, m_pQM);
  if (!m_pPostChain) return false;

  // 12, 13. Billboard and instanced quads (the latter's result is not examined).
  InitBillboards();
  InitInstanceQuads();

  // 14. Field of view.
  m_pFOV = new (std::nothrow) sysFOV();
  if (!m_pFOV) return false;
  m_pFOV->Create();

  // 15, 16. Scenes, then the particles made from the alien scene.
  if (!InitScenes()) return false;
  InitParticles();

  // 17 … 19. Bokeh, bloom, anamorphic flare.
  m_pBokeh = new (std::nothrow) fx2dBokeh();
  if (!m_pBokeh || !m_pBokeh->CreateBokeh()) {
    ShowStepErrorMessageBox(m_hWnd, L"m_pBokeh->Create");
    return false;
  }
  m_pPostChain->m_pBokeh = m_pBokeh;
  m_pBloom = new (std::nothrow) fx2dBloom();
  if (!m_pBloom) return false;
  m_pPostChain->m_pBloom = m_pBloom;
  m_pAnamorphicLensFlare = new (std::nothrow) fx2dAnamorphicLensFlare();
  if (!m_pAnamorphicLensFlare) return false;
  m_pPostChain->m_pAnamorphicLensFlare = m_pAnamorphicLensFlare;

  // Every pipeline is built now rather than at the first frame of its window.
  WarmUpPipelines();

  // 20. The music starts last, together with demo time 0.
  m_pSound->Play();
  return true;
}

bool sysGraphics::ShowLoadingScreen() {
  m_pQuadLoading = new (std::nothrow) fx2dQuad();
  if (!m_pQuadLoading || !m_pQuadLoading->Create(kLoadingDescType, 0)) {
    ShowStepErrorMessageBox(m_hWnd, L"m_pQuadLoading->Create");
    return false;
  }
  m_pD3D11->BeginScene(0.0f, 0.0f, 0.0f, 0.0f);
  m_pD3D11->SetBackBufferRenderTarget();
  m_pQuadLoading->Draw();
  m_pD3D11->Present();
  return true;
}

void sysGraphics::InitBillboards() {
  m_pBillboard = new (std::nothrow) fx3dParticleBillboard();
  if (!m_pBillboard) {
    throw sysException(sysTextMessage(kFile, kLineInitBillboards, "sysGraphics::InitBillboards", L"memory allocation"));
  }
  m_pBillboard->shader = static_cast<ShaderBillboard*>(m_pSM->GetShader(eShaderBillboard));
  m_pBillboard->texture = m_pTM->GetTexture(m_pTM->LoadTexture(L"particle_spot.png"));
  m_pBillboard->vertices = new fx3dBillboardVertex[static_cast<size_t>(m_pBillboard->count)]();
  m_pBillboard->CreateVertexBuffer(m_pBillboard->vertices);
}

bool sysGraphics::InitInstanceQuads() {
  m_pInstanceQuads = new (std::nothrow) fx3dInstanceQuads();
  if (!m_pInstanceQuads) {
    throw sysException(
        sysTextMessage(kFile, kLineInitInstanceQuads, "sysGraphics::InitInstanceQuads", L"memory allocation"));
  }
  m_pInstanceQuads->shader = static_cast<ShaderInstanceSRT*>(m_pSM->GetShader(eShaderInstanceSRT));
  return m_pInstanceQuads->CreateVertexBuffer(m_pRSM->m_fAspectInv);
}

bool sysGraphics::InitScenes() {
  m_pLoader = new (std::nothrow) c4eLoader();
  if (!m_pLoader) return false;
  for (const wchar_t* szFile : kSceneFiles) {
    if (!m_pLoader->Load(szFile)) return false;
  }

  // Sun: the glow's light, looked up here rather than by name every frame.
  m_pSunLight = m_pLoader->scenes[eSceneSun]->GetLight(L"light_sun");

  // Hypercube: restart at 25600 ms, play backwards at 1.1 times speed from 33500 ms.
  c4eScene& hypercube = *m_pLoader->scenes[eSceneHypercube];
  hypercube.cueTrack.AddCue(SceneCue(25600, 0, 1.0f, 0));
  hypercube.cueTrack.AddCue(SceneCue(33500, 0, -1.1f, kC4eCueNoJump));

  // Shroom: the two materials pulse on the beat from 38800 ms.
  c4eScene& shroom = *m_pLoader->scenes[eSceneShroom];
  c4eMaterial* pM1 = FindMaterial(shroom, L"mat.shrooms1");
  c4eMaterial* pM2 = FindMaterial(shroom, L"mat.shrooms2");
  pM2->curve.AddSegment(eCurveCosine, 38400, 38800, kShroomLow, kShroomLow);
  pM1->curve.AddSegment(eCurveCosine, 38400, 39200, kShroomLow, kShroomLow);
  for (int k = 0; k < kShroomPulses; ++k) {
    const int64_t t = 38800 + 800 * static_cast<int64_t>(k);
    pM2->curve.AddSegment(eCurveCosine, t, t + 400, kShroomLow, kShroomHigh);
    pM2->curve.AddSegment(eCurveCosine, t + 400, t + 800, kShroomHigh, kShroomLow);
    pM1->curve.AddSegment(eCurveCosine, t + 400, t + 800, kShroomLow, kShroomHigh);
    pM1->curve.AddSegment(eCurveCosine, t + 800, t + 1200, kShroomHigh, kShroomLow);
  }

  // Alien: body and eyes become particles; the scene restarts faster at its window.
  c4eScene& alien = *m_pLoader->scenes[eSceneAlien];
  alien.GetPolyObject(L"body")->visible = 0;
  alien.GetPolyObject(L"eyes")->visible = 0;
  alien.cueTrack.AddCue(SceneCue(64000, 0, 1.1f, 0));
  return true;
}

void sysGraphics::InitParticles() {
  auto* pShader = static_cast<ShaderParticleCurl*>(m_pSM->GetShader(eShaderParticleCurl));
  m_pParticles = new fx3dParticleSet(pShader);
  c4eScene& alien = *m_pLoader->scenes[eSceneAlien];
  const c4ePolyObject& body = *alien.GetPolyObject(L"body");
  const c4ePolyObject& eyes = *alien.GetPolyObject(L"eyes");
  m_pParticles->particles = GenerateSurfaceParticles(body, eyes, MeshColour(body), MeshColour(eyes));
  if (!pShader || m_pParticles->particles.empty()) return;
  const uint32_t count = static_cast<uint32_t>(m_pParticles->particles.size());
  pShader->m_iDrawCount = count;
  pShader->CreateComputeBuffers(count, sizeof(c4eParticle), m_pParticles->particles.data());
}

void sysGraphics::Shutdown() {
  if (m_pSound) {
    m_pSound->Free();
    if (g_pSound == m_pSound) g_pSound = nullptr;
    DeleteAndNull(m_pSound);
  }
  DeleteAndNull(m_pParticles);
  if (m_pFOV) m_pFOV->Release();
  DeleteAndNull(m_pFOV);
  DeleteAndNull(m_pAnamorphicLensFlare);
  DeleteAndNull(m_pBloom);
  DeleteAndNull(m_pBokeh);
  DeleteAndNull(m_pInstanceQuads);
  if (m_pBillboard) m_pBillboard->Release();
  DeleteAndNull(m_pBillboard);
  m_pSunLight = nullptr;
  DeleteAndNull(m_pLoader);
  DeleteAndNull(m_pPostChain);
  DeleteAndNull(m_pQM);
  ReleaseRenderTargets(m_mapRenderTargets);
  DeleteAndNull(m_pQuadLoading);
  if (m_pTM && g_pTM == m_pTM) g_pTM = nullptr;
  DeleteAndNull(m_pTM);
  if (m_pSM && g_pSM == m_pSM) g_pSM = nullptr;
  DeleteAndNull(m_pSM);
  if (m_pRSM && g_pRSM == m_pRSM) g_pRSM = nullptr;
  DeleteAndNull(m_pRSM);
  if (m_pFont && g_pFont == m_pFont) g_pFont = nullptr;
  DeleteAndNull(m_pFont);
  if (m_pD3D11) {
    m_pD3D11->Shutdown();
    if (g_pD3D11 == m_pD3D11) {
      g_pD3D11 = nullptr;
      g_pDevice = nullptr;
      g_pContext = nullptr;
    }
    DeleteAndNull(m_pD3D11);
  }
}
