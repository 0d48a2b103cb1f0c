#pragma once
// Owns every quad and effect quad of the demo (sysGraphics reaches it as m_pQM). The
// constructor makes the members in table order; Create builds them in the same order and
// stops with false at the first failure.
#include <memory>

#include "fx2d/fx2dDepth.h"
#include "fx2d/fx2dDirectional.h"
#include "fx2d/fx2dGlow.h"
#include "fx2d/fx2dQuad.h"
#include "fx2d/fx2dQuadAntiAliasing.h"
#include "fx2d/fx2dQuadPostCollection.h"
#include "fx2d/fx2dSharedQuads.h"

class fxQuadManager {
public:
  // Constructs every member (the blur quads take the blur shader here); needs g_pSM.
  fxQuadManager();
  // Destroys the members in table order.
  ~fxQuadManager();
  fxQuadManager(const fxQuadManager&) = delete;
  fxQuadManager& operator=(const fxQuadManager&) = delete;

  // Builds every quad; false at the first quad that cannot be built.
  bool Create();

  std::unique_ptr<fx2dQuad> m_upQuad_Copy1, m_upQuad_Blend1;
  std::unique_ptr<fx2dQuad> m_upQuad_Copy4, m_upQuad_Blend4;
  std::unique_ptr<fx2dQuad> m_upQuad_Copy16, m_upQuad_Blend16;
  std::unique_ptr<fx2dQuad> m_upQuad_Copy64, m_upQuad_Blend64;
  std::unique_ptr<fx2dQuad> m_upQuad_CornerTL, m_upQuad_CornerTR, m_upQuad_CornerBR, m_upQuad_CornerBL;
  std::unique_ptr<fx2dQuad> m_upQuad_Overlay9, m_upQuad_Overlay10, m_upQuad_Overlay11, m_upQuad_Radial;
  std::unique_ptr<fx2dQuad> m_upQuad_Test, m_upQuad_Noise;
  std::unique_ptr<fx2dQuadAntiAliasing> m_upQuad_AntiAliasing;
  std::unique_ptr<fx2dQuadBlur> m_upQuad_Blur4, m_upQuad_Blur16, m_upQuad_Blur64;
  std::unique_ptr<fx2dQuadBrightPass> m_upQuad_BrightPass;
  std::unique_ptr<fx2dQuadDesignLines> m_upQuad_DesignLines;
  std::unique_ptr<fx2dQuadDOF> m_upQuad_DOF;
  std::unique_ptr<fx2dQuadGodRay> m_upQuad_GodRay;
  std::unique_ptr<fx2dQuadKaleidoscope> m_upQuad_Kaleidoscope;
  std::unique_ptr<fx2dQuadKaleidoscope> m_upQuad_KaleidoscopeBlobs;
  std::unique_ptr<fx2dQuadMotionBlur> m_upQuad_MotionBlur;
  std::unique_ptr<fx2dQuadPlasma> m_upQuad_Plasma;
  std::unique_ptr<fx2dQuadPostCollection> m_upQuad_PostProcess;
  std::unique_ptr<fx2dQuadPseudoLensFlare> m_upQuad_PseudoLensFlare;
  std::unique_ptr<fx2dQuadRadialBlur> m_upQuad_RadialBlur;
  std::unique_ptr<fx2dQuadTexMix> m_upQuad_TexMix;
  std::unique_ptr<fx2dQuadVignette> m_upQuad_Vignette;
  std::unique_ptr<fx2dQuad> m_upQuad_Logo;
};
