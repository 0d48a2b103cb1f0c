/*
 * Keeps one table row of post-effect parameters per scene window and copies a chosen row into the
 * live effects. What differs between windows comes from the row; what is the same everywhere is
 * written as a constant beside it. Because a call rewrites these fields whether the effect is on
 * or off, nothing carries over from the window before, the god-ray parameters excepted. The rows
 * are positional, so a new struct field needs a value at the same place in every row.
 */
#include "demo/sysPresets.h"

#include "fx2d/fx2dDepth.h"
#include "fx2d/fx2dDirectional.h"
#include "fx2d/fx2dGlow.h"
#include "fx2d/fx2dQuadAntiAliasing.h"
#include "fx2d/fx2dQuadPostCollection.h"

namespace {

// Has to stay above the table that copies it, since namespace-scope objects in one source file are
// initialised from top to bottom. The fourth component is zero, as in the table's other tints.
const D3DXVECTOR4 kWhite{1.0f, 1.0f, 1.0f, 0.0f};
// Fills the god-ray columns of rows whose has-params flag is false; ApplyPreset does not copy it
// into the effect.
constexpr sysGodRayPreset kNoGodRay{0, 0.0f, 0.0f, 0.0f, 0.0f};

// The colour collection's parameters as a freshly made one has them.
const fxPostCollectionParams kPostCollectionDefaults{};

// The middle grey and white cut-off that every bright-pass effect works with.
template <class Effect>
void SetToneRange(Effect& effect) {
  effect.m_fMiddleGray = 0.5f;
  effect.m_fWhiteCutoff = 0.8f;
}

}  // namespace

// Columns: anti-aliasing; radial blur on, luminance; DOF on, passes, far; bokeh on,
// luminance; motion blur on, intensity, samples, target fps; god rays on, has params,
// params; pseudo flare on, aspect factor, passes, ghosts, tint; anamorphic on, luminance,
// tint; bloom on, luminance, tint.
const sysEffectPreset kEffectPresets[7] = {
    // W1 kaleidoscope
    {false, false, 0.12f, false, 4, 50.0f, false, 0.44f, false, 1.0f, 10, 10, false, false, kNoGodRay,
     false, 1.0f, 16, 4, kWhite, false, 0.08f, kWhite, true, 0.1f, kWhite},
    // W2 sun
    {true, false, 0.08f, false, 4, 50.0f, false, 0.44f, false, 1.0f, 10, 30, true, true,
     {256, 0.966f, 0.58767f, 0.97815f, 0.92f}, true, 1.66f, 16, 8, {3.0f, 1.0f, 1.0f, 0.0f}, false, 0.08f,
     kWhite, false, 0.08f, kWhite},
    // W3 hypercube
    {false, false, 0.14f, false, 4, 50.0f, false, 0.44f, true, 0.5f, 16, 30, false, false, kNoGodRay, false,
     0.5f, 10, 4, kWhite, true, 0.12f, {0.0f, 0.0f, 3.0f, 0.0f}, true, 0.08f, kWhite},
    // W4 shroom
    {true, false, 0.08f, true, 2, 600.0f, true, 0.4f, false, 1.0f, 10, 30, false, false, kNoGodRay, false,
     1.0f, 16, 4, kWhite, true, 0.14f, {0.0f, 0.0f, 3.0f, 0.0f}, true, 0.08f, {3.0f, 3.0f, 3.0f, 0.0f}},
    // W5 ufo
    {true, false, 0.08f, true, 4, 40.0f, true, 0.44f, false, 1.0f, 10, 30, false, false, kNoGodRay, true,
     1.66f, 16, 0, {8.0f, 1.0f, 1.0f, 0.0f}, true, 0.1f, {0.0f, 0.0f, 5.0f, 0.0f}, true, 0.1f, kWhite},
    // W6 alien
    {true, true, 0.06f, true, 2, 50.0f, false, 0.44f, false, 1.0f, 10, 30, false, false, kNoGodRay, false,
     1.0f, 16, 4, kWhite, false, 0.14f, {0.0f, 0.0f, 3.0f, 0.0f}, false, 0.08f, kWhite},
    // W7 greets
    {true, false, 0.08f, false, 2, 100.0f, false, 0.44f, false, 1.0f, 10, 10, false, false, kNoGodRay, false,
     1.0f, 16, 4, kWhite, false, 0.08f, kWhite, false, 0.1f, kWhite},
};

// Switching an effect off still writes its numbers: the first row disables the pseudo flare yet
// sets 16 passes and 4 ghosts.
void ApplyPreset(const sysEffectPreset& p, const sysEffectSet& fx) {
  if (fx.pAntiAliasing) fx.pAntiAliasing->m_bActive = p.bAntiAliasing;

  if (fx2dQuadRadialBlur* r = fx.pRadialBlur) {
    r->m_bActive = p.bRadialBlur;
    r->m_fLuminance = p.fRadialBlurLuminance;
    r->m_iSamples = 128;
    r->m_fLength = 1.0f;
    r->m_fStrength = 10.0f;
    SetToneRange(*r);
    r->m_f4Tint = kWhite;
  }

  if (fx2dQuadDOF* d = fx.pDOF) {
    d->m_bActive = p.bDOF;
    d->m_iBlurPasses = p.iDOFBlurPasses;
    d->m_fFar = p.fDOFFar;
    d->m_bExternDepth = false;
    d->m_qsBlurTexSize = 1;
    d->m_fDistance = 100.0f;
    d->m_fRange = 0.5f;
    d->m_fNear = 0.0f;
  }

  if (fx2dBokeh* b = fx.pBokeh) {
    b->m_bActive = p.bBokeh;
    b->m_fLuminance = p.fBokehLuminance;
    b->m_fSizeFactor = 32.0f;
    b->m_fColorFactor = 0.01f;
  }

  if (fx2dQuadMotionBlur* m = fx.pMotionBlur) {
    m->m_bActive = p.bMotionBlur;
    m->m_fIntensity = p.fMotionBlurIntensity;
    m->m_iSamples = p.iMotionBlurSamples;
    m->m_iTargetFPS = p.iMotionBlurTargetFPS;
  }

  if (fx2dQuadGodRay* g = fx.pGodRay) {
    g->m_bActive = p.bGodRay;
    // Only the second row passes this test. It writes 256 samples and the other four values; the
    // later rows switch the effect off but leave those numbers standing.
    if (p.bHasGodRayParams) {
      g->m_iSamples = p.godRay.iSamples;
      g->m_fDensity = p.godRay.fDensity;
      g->m_fWeight = p.godRay.fWeight;
      g->m_fDecay = p.godRay.fDecay;
      g->m_fExposure = p.godRay.fExposure;
    }
  }

  if (fx2dQuadPseudoLensFlare* f = fx.pPseudoLensFlare) {
    f->m_bActive = p.bPseudoLensFlare;
    f->m_fAspectFactor = p.fPseudoLensFlareAspectFactor;
    f->m_iBlurPasses = p.iPseudoLensFlareBlurPasses;
    f->m_iGhosts = p.iPseudoLensFlareGhosts;
    f->m_f4Tint = p.f4PseudoLensFlareTint;
    f->m_bDirt = true;
    f->m_bHalos = true;
    f->m_fLuminance = 0.08f;
    SetToneRange(*f);
  }

  if (fx2dAnamorphicLensFlare* a = fx.pAnamorphic) {
    a->m_bActive = p.bAnamorphic;
    a->m_fLuminance = p.fAnamorphicLuminance;
    a->m_f4Tint = p.f4AnamorphicTint;
    a->m_iBlurPasses = 32;
    SetToneRange(*a);
  }

  if (fx2dBloom* b = fx.pBloom) {
    b->m_bActive = p.bBloom;
    b->m_fLuminance = p.fBloomLuminance;
    b->m_f4Tint = p.f4BloomTint;
    b->m_qsBlurTexSize = 3;
    // Fixed here, as for the anamorphic flare, while depth of field and the pseudo flare take
    // their pass counts from the row.
    b->m_iBlurPasses = 32;
    SetToneRange(*b);
  }

  // The cast narrows the assignment to the parameter base, so the quad's own members stay
  // untouched while any parameter changed since the last call returns to its default.
  if (fx.pPostProcess) static_cast<fxPostCollectionParams&>(*fx.pPostProcess) = kPostCollectionDefaults;
}
