#pragma once
// The owner of everything the demo draws and plays, and the timeline that picks the
// scene programme of the current demo time every frame. Initialize builds the objects in
// their fixed order (sysGraphicsInit.cpp), Frame draws one frame (sysGraphics.cpp), the
// programmes are in sysScenePrograms.cpp.
#include <cstdint>
#include <vector>

#include "core/sysMath.h"
#include "demo/sysTimeline.h"
#include "gfx/fxRenderToTexture.h"

class sysD3D11;
class sysFont;
class sysSound;
class sysRSM;
class sysSM;
class sysTM;
class fx2dQuad;
class fxQuadManager;
class fxPostChain;
class c4eLoader;
class fx3dParticleBillboard;
class fx3dInstanceQuads;
class fx2dBokeh;
class fx2dBloom;
class fx2dAnamorphicLensFlare;
class sysFOV;
class fx3dParticleSet;
class sysWindow;
class c4eLight;

class sysGraphics {
public:
  sysGraphics() = default;
  // Runs Shutdown.
  ~sysGraphics();
  sysGraphics(const sysGraphics&) = delete;
  sysGraphics& operator=(const sysGraphics&) = delete;

  // Stores the settings and builds everything, in order, ending with the music's start.
  // False at the first step that fails, after its "rock'n'error" box where it has one.
  // A null window makes a headless swap chain of the given size. Deeper failures throw
  // sysException.
  bool Initialize(int iWidth, int iHeight, bool bVsync, bool bFullscreen, sysWindow* hWnd);

  // Releases everything that exists, in reverse order; safe after any prefix of
  // Initialize and when called again.
  void Shutdown();

  // One frame at the current demo time: the scene programme of its window into target 1,
  // the overlays, the copy onto the back buffer, present. Returns true.
  bool Frame();

  // The frame without presenting (for offline rendering, which reads the back buffer).
  void Render();
  // A frame that is not drawn: everything Render changes that later frames read (scene
  // clocks, cues, shake, the generator, previous matrices, field of view, held audio
  // levels, particle cycle, overlay alphas), with no GPU work. Advancing frames and then
  // rendering one gives the picture of rendering them all.
  void Advance();

  // Each window's warm-up frame drawn again, iRounds times, each finished on the device
  // before the next starts; returns each frame's fastest time in milliseconds (none before
  // Initialize). Leaves every state as it found it. For sizing the CPU device's picture.
  std::vector<double> WarmUpFrameMilliseconds(int iRounds);

  // The seven scene programmes; each leaves the post-processed picture in pOutput.
  void RenderKaleidoscope(fxRenderToTexture* pOutput);
  void RenderSun(fxRenderToTexture* pOutput);
  void RenderHypercube(fxRenderToTexture* pOutput);
  void RenderShroom(fxRenderToTexture* pOutput);
  void RenderUfo(fxRenderToTexture* pOutput);
  void RenderAlien(fxRenderToTexture* pOutput);
  void RenderGreets(fxRenderToTexture* pOutput);

  // Creates the sun glow billboard; throws on failure.
  void InitBillboards();
  // Creates the instanced quads; false when their vertex buffer cannot be made.
  bool InitInstanceQuads();

  int m_iWidth = 0;
  int m_iHeight = 0;
  bool m_bVsync = false;
  bool m_bFullscreen = false;
  sysWindow* m_hWnd = nullptr;  // not owned
  // Set before Initialize: no sound device is opened (a start-up measurement's graphics).
  bool m_bSilent = false;
  sysD3D11* m_pD3D11 = nullptr;
  sysFont* m_pFont = nullptr;
  sysSound* m_pSound = nullptr;
  sysRSM* m_pRSM = nullptr;
  sysSM* m_pSM = nullptr;
  sysTM* m_pTM = nullptr;
  fx2dQuad* m_pQuadLoading = nullptr;
  fxRenderTargetMap* m_mapRenderTargets = nullptr;
  fxQuadManager* m_pQM = nullptr;
  fxPostChain* m_pPostChain = nullptr;
  c4eLoader* m_pLoader = nullptr;
  fx3dParticleBillboard* m_pBillboard = nullptr;
  fx3dInstanceQuads* m_pInstanceQuads = nullptr;
  fx2dBokeh* m_pBokeh = nullptr;
  fx2dBloom* m_pBloom = nullptr;
  fx2dAnamorphicLensFlare* m_pAnamorphicLensFlare = nullptr;
  sysFOV* m_pFOV = nullptr;
  fx3dParticleSet* m_pParticles = nullptr;

private:
  // The sun scene's "light_sun", found once by the scene set-up (null when the scene has
  // none); borrowed from the scene.
  c4eLight* m_pSunLight = nullptr;

  // Step 8: the loading picture on the screen until the first frame.
  bool ShowLoadingScreen();
  // Step 15: the loader, the eight scenes, their cues and curves.
  bool InitScenes();
  // Step 16: the alien scene's particle cloud.
  void InitParticles();
  // Before the music starts: one unpresented frame of every window builds every pipeline
  // the sequence uses; all state the frames touch is restored (sysWarmUp.cpp).
  void WarmUpPipelines();
  // Renders every window's warm-up frame iRounds times and restores the state; with
  // pTimes, each frame is finished on the device and its milliseconds appended.
  void RenderWarmUpFrames(int iRounds, std::vector<double>* pTimes);

  // The preset of window iWindow (0 … 6) into the effects.
  void ApplyWindowPreset(int iWindow);
  // F1 and F2: field of view of the current time, then the projection.
  void UpdateProjection();
  // S(n): target 0 bound and cleared, scene n updated and drawn with the projection.
  void ScenePass(int iScene, const D3DXMATRIX& mProjection);
  // ScenePass's changes without drawing.
  void AdvanceScene(int iScene, const D3DXMATRIX& mProjection);
  // Puts the god rays' centre where the sun light of the sun scene appears on screen.
  void PlaceGodRay(const D3DXMATRIX& mProjection);
  // Target by id (null when missing).
  fxRenderToTexture* Target(int iId) const;
  // CopyTarget(0, 3) and the post chain into pOutput: the end of most programmes.
  void FinishScene(fxRenderToTexture* pOutput);
};

// Load-list indices of the scenes.
enum eSceneIndex : int {
  eSceneKaleidoscope = 0,
  eSceneSun = 1,
  eSceneHypercube = 2,
  eSceneShroom = 3,
  eSceneUfo = 4,
  eSceneAlien = 5,
  eSceneGreets = 6,
  eSceneCreds = 7,
  eSceneCount = 8,
};

// The scene files, in load order.
extern const wchar_t* const kSceneFiles[eSceneCount];
