// The effect presets written into real effect objects, and the overlay keys on the
// demo clock.
#include <gtest/gtest.h>

#include "demo/sysHeadless.h"
#include "demo/sysOverlayKeys.h"
#include "demo/sysPresets.h"
#include "fx2d/fx2dDepth.h"
#include "fx2d/fx2dDirectional.h"
#include "fx2d/fx2dGlow.h"
#include "fx2d/fx2dQuadAntiAliasing.h"
#include "fx2d/fx2dQuadPostCollection.h"

namespace {

// Owns one real object of each effect and hands out pointers to them. The set borrows these
// pointers, so it must not be used after the Effects object is gone.
struct Effects {
  fx2dQuadAntiAliasing aa;
  fx2dQuadRadialBlur radial;
  fx2dQuadDOF dof;
  fx2dBokeh bokeh;
  fx2dQuadMotionBlur motion;
  fx2dQuadGodRay god;
  fx2dQuadPseudoLensFlare pseudo;
  fx2dAnamorphicLensFlare ana;
  fx2dBloom bloom;
  fx2dQuadPostCollection post;

  sysEffectSet Set() {
    sysEffectSet s;
    s.pAntiAliasing = &aa;
    s.pRadialBlur = &radial;
    s.pDOF = &dof;
    s.pBokeh = &bokeh;
    s.pMotionBlur = &motion;
    s.pGodRay = &god;
    s.pPseudoLensFlare = &pseudo;
    s.pAnamorphic = &ana;
    s.pBloom = &bloom;
    s.pPostProcess = &post;
    return s;
  }
};

TEST(EffectPresets, OnOffSwitchesOfEveryWindow) {
  // Rows: anti-aliasing, radial blur, DOF, bokeh, motion blur, god rays, pseudo flare,
  // anamorphic flare, bloom; columns W1 … W7.
  const bool expected[9][7] = {
      {0, 1, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 1, 1, 1, 0}, {0, 0, 0, 1, 1, 0, 0},
      {0, 0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 1, 0, 0}, {0, 0, 1, 1, 1, 0, 0},
      {1, 0, 1, 1, 1, 0, 0},
  };
  // The same objects go through all seven windows in turn, so a preset has to clear switches as
  // well as set them: motion blur is on in W3 and must be off again after W4.
  Effects fx;
  for (int w = 0; w < 7; ++w) {
    ApplyPreset(kEffectPresets[w], fx.Set());
    const bool actual[9] = {fx.aa.m_bActive,  fx.radial.m_bActive, fx.dof.m_bActive,
                            fx.bokeh.m_bActive, fx.motion.m_bActive, fx.god.m_bActive,
                            fx.pseudo.m_bActive, fx.ana.m_bActive, fx.bloom.m_bActive};
    // The table is indexed by effect first and window second, the order of actual[] matching its
    // rows; a mismatch names both and does not stop the other checks.
    for (int e = 0; e < 9; ++e) EXPECT_EQ(actual[e], expected[e][w]) << "effect " << e << ", W" << (w + 1);
  }
}

TEST(EffectPresets, WindowValuesAndTheValuesEveryWindowWrites) {
  Effects fx;
  // These starting values differ from the ones expected below, so a field that the preset did not
  // write would be seen: the radial blur's 3 samples have to become 128, for example.
  fx.radial.m_iSamples = 3;
  fx.dof.m_fDistance = 7.0f;
  fx.bloom.m_qsBlurTexSize = 0;
  fx.post.m_fGamma = 2.2f;
  fx.post.m_bInvert = true;
  fx.post.m_vec4Noise = D3DXVECTOR4(1, 1, 1, 1);

  ApplyPreset(kEffectPresets[3], fx.Set());  // W4, shroom
  EXPECT_EQ(fx.dof.m_iBlurPasses, 2);
  EXPECT_EQ(fx.dof.m_fFar, 600.0f);
  EXPECT_EQ(fx.bokeh.m_fLuminance, 0.4f);
  EXPECT_EQ(fx.ana.m_fLuminance, 0.14f);
  EXPECT_EQ(fx.ana.m_f4Tint, D3DXVECTOR4(0, 0, 3, 0));
  EXPECT_EQ(fx.bloom.m_f4Tint, D3DXVECTOR4(3, 3, 3, 0));
  // Common to every window.
  EXPECT_EQ(fx.radial.m_iSamples, 128);
  EXPECT_EQ(fx.dof.m_fDistance, 100.0f);
  EXPECT_EQ(fx.dof.m_qsBlurTexSize, 1);
  EXPECT_FALSE(fx.dof.m_bExternDepth);
  EXPECT_EQ(fx.bokeh.m_fSizeFactor, 32.0f);
  EXPECT_EQ(fx.pseudo.m_fLuminance, 0.08f);
  EXPECT_TRUE(fx.pseudo.m_bDirt && fx.pseudo.m_bHalos);
  EXPECT_EQ(fx.ana.m_iBlurPasses, 32);
  EXPECT_EQ(fx.bloom.m_qsBlurTexSize, 3);
  EXPECT_EQ(fx.bloom.m_iBlurPasses, 32);
  // The colour collection is back at its defaults.
  EXPECT_EQ(fx.post.m_fGamma, 1.0f);
  EXPECT_FALSE(fx.post.m_bInvert);
  EXPECT_EQ(fx.post.m_vec4Noise, D3DXVECTOR4(0, 0, 0.5f, 0));

  // Applied on top of W4 without a reset, so the values that differ must be overwritten: the depth
  // of field's far plane goes from 600 to 40, the anamorphic tint's blue from 3 to 5.
  ApplyPreset(kEffectPresets[4], fx.Set());  // W5, ufo
  EXPECT_EQ(fx.pseudo.m_iGhosts, 0);
  EXPECT_EQ(fx.pseudo.m_fAspectFactor, 1.66f);
  EXPECT_EQ(fx.pseudo.m_f4Tint, D3DXVECTOR4(8, 1, 1, 0));
  EXPECT_EQ(fx.ana.m_f4Tint, D3DXVECTOR4(0, 0, 5, 0));
  EXPECT_EQ(fx.dof.m_fFar, 40.0f);

  // The pseudo flare and the radial blur are switched off in W3, yet their parameters are checked
  // here: a preset writes these values whether or not the effect runs.
  ApplyPreset(kEffectPresets[2], fx.Set());  // W3, hypercube
  EXPECT_EQ(fx.motion.m_fIntensity, 0.5f);
  EXPECT_EQ(fx.motion.m_iSamples, 16);
  EXPECT_EQ(fx.pseudo.m_iBlurPasses, 10);
  EXPECT_EQ(fx.radial.m_fLuminance, 0.14f);
}

// The god rays are the exception to the rule that a preset overwrites what the last one left. The
// marker values 7 and 0.5 show this: 7 survives W1 and is replaced by W2, and 0.5, set after W2,
// survives W7.
TEST(EffectPresets, GodRayParametersAreWrittenOnlyByTheSunWindow) {
  Effects fx;
  fx.god.m_iSamples = 7;
  ApplyPreset(kEffectPresets[0], fx.Set());
  EXPECT_EQ(fx.god.m_iSamples, 7);  // W1 leaves them as they are
  ApplyPreset(kEffectPresets[1], fx.Set());
  EXPECT_EQ(fx.god.m_iSamples, 256);
  EXPECT_EQ(fx.god.m_fDensity, 0.966f);
  EXPECT_EQ(fx.god.m_fWeight, 0.58767f);
  EXPECT_EQ(fx.god.m_fDecay, 0.97815f);
  EXPECT_EQ(fx.god.m_fExposure, 0.92f);
  EXPECT_EQ(fx.motion.m_iTargetFPS, 30);
  fx.god.m_fDensity = 0.5f;
  ApplyPreset(kEffectPresets[6], fx.Set());
  EXPECT_EQ(fx.god.m_fDensity, 0.5f);
  EXPECT_EQ(fx.motion.m_iTargetFPS, 10);
}

TEST(OverlayKeys, StrobeRunsAndTheirConstants) {
  const auto radial = RadialOverlayKeys();
  // The keys come as four consecutive runs, so the indexes below follow from the run lengths: 7
  // and 22 are the first and last of the 16, 23 and 34 of the 12, 35 and 49 of the 15. Starts are
  // 800 ms apart on average in each strobe run, e.g. 39200 + 11 × 800 = 48000 and 52000 + 14 × 800
  // = 63200.
  ASSERT_EQ(radial.size(), 7u + 16u + 12u + 15u);
  EXPECT_EQ(radial[7].llStart, 25580);
  EXPECT_EQ(radial[7].llEnd, 25780);
  EXPECT_EQ(radial[7].fFrom, 0.55f);
  EXPECT_EQ(radial[22].llStart, 25580 + 15 * 800);
  EXPECT_EQ(radial[23].llStart, 39200);
  EXPECT_EQ(radial[34].llStart, 48000);
  EXPECT_EQ(radial[35].llStart, 52000);
  EXPECT_EQ(radial.back().llStart, 63200);
}

// An overlay quad on a clock the test sets.
class OverlayClock : public ::testing::Test {
protected:
  // Animate takes no time argument, so the test's timer is installed as the global one. It is a
  // member of the fixture, and the global must be cleared before the fixture dies.
  void SetUp() override { g_pTimer = &m_timer; }
  void TearDown() override { g_pTimer = nullptr; }
  bool AnimateAt(fx2dQuad& quad, int64_t t) {
    // Sets the elapsed time directly instead of advancing the clock, so a test may jump to any
    // instant, backwards too.
    m_timer.m_llElapsed = t;
    return quad.Animate();
  }
  // Must stay declared before the timer: members are built in declaration order, and the timer is
  // constructed from this clock.
  sysManualClock m_clock;
  sysTimer m_timer{m_clock};
};

TEST_F(OverlayClock, FlashWinsOverTheStrobeAndTheFadeHoldsBlack) {
  fx2dQuad radial;
  for (const sysOverlayKey& k : RadialOverlayKeys()) radial.AddAlphaKey(eCurveCosine, k.llStart, k.llEnd, k.fFrom, k.fTo);
  // At 25590 the strobe key that began at 25580 is 10 of its 200 ms old, so the cosine has hardly
  // left 0.55. Ten milliseconds later the flash covers the same instant, and the key added first
  // decides the alpha.
  ASSERT_TRUE(AnimateAt(radial, 25590));
  EXPECT_NEAR(radial.m_fAlpha, 0.55f, 0.01f);  // strobe only, just begun
  ASSERT_TRUE(AnimateAt(radial, 25600));
  EXPECT_FLOAT_EQ(radial.m_fAlpha, 1.0f);  // the cut's flash, added first
  // No key covers 12000, so Animate returns false and leaves the alpha alone; a caller must use
  // the return value, not the alpha, to tell whether the quad is shown.
  EXPECT_FALSE(AnimateAt(radial, 12000));
  EXPECT_FLOAT_EQ(radial.m_fAlpha, 1.0f);  // keeps its last value

  fx2dQuad fade;
  for (const sysOverlayKey& k : FadeOverlayKeys()) fade.AddAlphaKey(eCurveCosine, k.llStart, k.llEnd, k.fFrom, k.fTo);
  // The fade is inactive at 80999, fully opaque by 84000 and still so at 86000, the instant at
  // which the timeline has no window any more.
  EXPECT_FALSE(AnimateAt(fade, 80999));
  ASSERT_TRUE(AnimateAt(fade, 84000));
  EXPECT_FLOAT_EQ(fade.m_fAlpha, 1.0f);
  ASSERT_TRUE(AnimateAt(fade, 86000));
  EXPECT_FLOAT_EQ(fade.m_fAlpha, 1.0f);

  fx2dQuad logo;
  for (const sysOverlayKey& k : LogoOverlayKeys()) logo.AddAlphaKey(eCurveCosine, k.llStart, k.llEnd, k.fFrom, k.fTo);
  EXPECT_FALSE(AnimateAt(logo, 3699));
  ASSERT_TRUE(AnimateAt(logo, 5200));
  EXPECT_FLOAT_EQ(logo.m_fAlpha, 1.0f);
  EXPECT_FALSE(AnimateAt(logo, 6701));
}

}  // namespace
