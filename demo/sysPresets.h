#pragma once
// The effect presets: the post-effect parameters each scene programme writes at the start
// of every frame of its window, and the values every programme writes alike.
#include "core/sysMath.h"

class fx2dQuadAntiAliasing;
class fx2dQuadRadialBlur;
class fx2dQuadDOF;
class fx2dBokeh;
class fx2dQuadMotionBlur;
class fx2dQuadGodRay;
class fx2dQuadPseudoLensFlare;
class fx2dAnamorphicLensFlare;
class fx2dBloom;
class fx2dQuadPostCollection;

// The god-ray parameters, written only by the window that has them.
struct sysGodRayPreset {
  int iSamples;
  float fDensity;
  float fWeight;
  float fDecay;
  float fExposure;
};

// What one window writes.
struct sysEffectPreset {
  bool bAntiAliasing;
  bool bRadialBlur;
  float fRadialBlurLuminance;
  bool bDOF;
  int iDOFBlurPasses;
  float fDOFFar;
  bool bBokeh;
  float fBokehLuminance;
  bool bMotionBlur;
  float fMotionBlurIntensity;
  int iMotionBlurSamples;
  int iMotionBlurTargetFPS;
  bool bGodRay;
  bool bHasGodRayParams;  // false: the god-ray parameters keep their values
  sysGodRayPreset godRay;
  bool bPseudoLensFlare;
  float fPseudoLensFlareAspectFactor;
  int iPseudoLensFlareBlurPasses;
  int iPseudoLensFlareGhosts;
  D3DXVECTOR4 f4PseudoLensFlareTint;
  bool bAnamorphic;
  float fAnamorphicLuminance;
  D3DXVECTOR4 f4AnamorphicTint;
  bool bBloom;
  float fBloomLuminance;
  D3DXVECTOR4 f4BloomTint;
};

// The presets of the seven windows, W1 … W7 at 0 … 6.
extern const sysEffectPreset kEffectPresets[7];

// The effects a preset writes (borrowed; a null one is skipped).
struct sysEffectSet {
  fx2dQuadAntiAliasing* pAntiAliasing = nullptr;
  fx2dQuadRadialBlur* pRadialBlur = nullptr;
  fx2dQuadDOF* pDOF = nullptr;
  fx2dBokeh* pBokeh = nullptr;
  fx2dQuadMotionBlur* pMotionBlur = nullptr;
  fx2dQuadGodRay* pGodRay = nullptr;
  fx2dQuadPseudoLensFlare* pPseudoLensFlare = nullptr;
  fx2dAnamorphicLensFlare* pAnamorphic = nullptr;
  fx2dBloom* pBloom = nullptr;
  fx2dQuadPostCollection* pPostProcess = nullptr;
};

// Writes the preset and the values common to every window into the effects; the colour
// collection gets every parameter back at its default.
void ApplyPreset(const sysEffectPreset& preset, const sysEffectSet& effects);
