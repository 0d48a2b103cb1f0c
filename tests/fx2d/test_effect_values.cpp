// Effect parameters, their resets and the values the effects compute for their shaders.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "core/sysTimer.h"
#include "fx2d/fxPostChain.h"

namespace {

// Copies the four raw bytes without converting, so the caller must know which kind a slot holds:
// an integer 1 read this way would be about 1.4e-45, not 1.0.
float AsFloat(const fxParam& p) {
  float f;
  std::memcpy(&f, &p, 4);
  return f;
}
int32_t AsInt(const fxParam& p) {
  int32_t i;
  std::memcpy(&i, &p, 4);
  return i;
}

TEST(PostCollection, DefaultBlock) {
  fx2dQuadPostCollection pc;
  const fxPostCollectionBlock b = pc.FillBlock(1280, 720, 4321, 0.25f, 0.75f);
  const float g0[4] = {1280.0f, 720.0f, 1.0f / 1280.0f, 1.0f / 720.0f};
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(AsFloat(b.m_values[0][k]), g0[k]);
  // The integer argument 4321 is converted to a float on its way into the block, unlike the
  // switches in group 6, which stay integers.
  EXPECT_FLOAT_EQ(AsFloat(b.m_values[1][0]), 4321.0f);
  EXPECT_FLOAT_EQ(AsFloat(b.m_values[1][1]), 0.25f);
  EXPECT_FLOAT_EQ(AsFloat(b.m_values[2][0]), 0.75f);

  struct Group { int g; float v[4]; };
  // Group 6 is missing from this table because it mixes three integers with a float; it is checked
  // separately below.
  const Group groups[] = {
      {3, {1.0f, 0.01f, 0, 0}},   {4, {0, 0, 0.5f, 0}},        {5, {0, 0, 0, 0}},
      {7, {0, 0, 0.5f, 0}},       {8, {0.5f, 0.5f, 0.5f, 0}}, {9, {0, 0, 0.5f, 0}},
      {10, {0, 0, 0.5f, 0}},      {11, {0, 2.0f, 0.5f, 0}},   {12, {0, 0, 0, 0}},
  };
  for (const Group& g : groups)
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(AsFloat(b.m_values[g.g][k]), g.v[k]) << "group " << g.g;
  // Zero has the same bits as an integer and as a float, so these lines prove the values but not
  // the type. The next test settles that with switches set to true.
  EXPECT_EQ(AsInt(b.m_values[6][0]), 0);
  EXPECT_EQ(AsInt(b.m_values[6][1]), 0);
  EXPECT_EQ(AsInt(b.m_values[6][2]), 0);
  EXPECT_FLOAT_EQ(AsFloat(b.m_values[6][3]), 1.0f);
}

TEST(PostCollection, SwitchesReachTheShaderAsIntegers) {
  fx2dQuadPostCollection pc;
  pc.m_bBlackAndWhite = true;
  pc.m_bInvert = true;
  pc.m_fGamma = 2.2f;
  pc.m_vec4Tint = D3DXVECTOR4(0.1f, 0.2f, 0.3f, 0.4f);
  const fxPostCollectionBlock b = pc.FillBlock(640, 360, 0, 0.0f, 0.0f);
  // A switch stored as 1.0f would read back as 1065353216 here, so a plain 1 shows that it is an
  // integer.
  EXPECT_EQ(AsInt(b.m_values[6][0]), 1);
  EXPECT_EQ(AsInt(b.m_values[6][1]), 0);
  EXPECT_EQ(AsInt(b.m_values[6][2]), 1);
  EXPECT_FLOAT_EQ(AsFloat(b.m_values[6][3]), 2.2f);
  EXPECT_FLOAT_EQ(AsFloat(b.m_values[12][3]), 0.4f);
}

TEST(DesignLines, TableRowsFollowTheSineRule) {
  auto dl = std::make_unique<fx2dQuadDesignLines>();
  // Four different marker values make it visible which floats and which rows FillTable writes.
  for (auto& e : dl->m_vec4Table) e = D3DXVECTOR4(9.0f, 8.0f, 7.0f, 6.0f);
  // At 2500 the time term cancels out and row i is sin(i/1000), so row 500 gives sin(0.5).
  dl->FillTable(2500, 720);
  EXPECT_FLOAT_EQ(dl->m_vec4Table[0].x, 0.0f);
  EXPECT_NEAR(dl->m_vec4Table[500].x, std::sin(0.5f), 1e-6f);
  EXPECT_NEAR(dl->m_vec4Table[719].x, std::sin(0.719f), 1e-6f);
  EXPECT_FLOAT_EQ(dl->m_vec4Table[719].y, 8.0f);  // the other three floats keep their values
  EXPECT_FLOAT_EQ(dl->m_vec4Table[720].x, 9.0f);  // rows from H on are untouched

  dl->FillTable(0, 720);  // sin(−2.5 + i/1000) < 0 for the first rows: clamped to 0
  EXPECT_FLOAT_EQ(dl->m_vec4Table[0].x, 0.0f);
  dl->FillTable(2500 + 1571, 4);  // sin(π/2 + …) ≈ 1, never above
  EXPECT_LE(dl->m_vec4Table[0].x, 1.0f);
  EXPECT_GT(dl->m_vec4Table[0].x, 0.999f);

  dl->FillTable(2500, 5000);  // taller than the table: only the 4096 rows are written
  // sin(4.095) is about -0.82, so the expected value is 0. The earlier calls stopped at row 719
  // and this row still held 9, so a 0 proves that it was written.
  EXPECT_NEAR(dl->m_vec4Table[4095].x, std::clamp(std::sin(4.095f), 0.0f, 1.0f), 1e-6f);
}

TEST(DesignLines, WindowIsInclusive) {
  EXPECT_FALSE(fxPostChain::DesignLinesDue(12799));
  EXPECT_TRUE(fxPostChain::DesignLinesDue(12800));
  EXPECT_TRUE(fxPostChain::DesignLinesDue(19300));
  EXPECT_FALSE(fxPostChain::DesignLinesDue(19301));
}

TEST(MotionBlur, FrameRateScale) {
  fx2dQuadMotionBlur mb;
  // The scale is the measured rate divided by a target of 30: 60/30 = 2 and 15/30 = 0.5, which an
  // integer division would turn into 0.
  EXPECT_FLOAT_EQ(mb.FrameRateScale(60), 2.0f);
  EXPECT_FLOAT_EQ(mb.FrameRateScale(15), 0.5f);
  EXPECT_FLOAT_EQ(mb.FrameRateScale(0), 0.0f);  // before the timer's first second
}

TEST(Bokeh, PointsRunXOuterYInner) {
  const std::vector<float> p = BuildBokehPoints(640, 480);
  // An ASSERT, because the lines below index into the vector. Each of the 640 · 480 points takes
  // three floats, and point (x, y) starts at (x · 480 + y) · 3.
  ASSERT_EQ(p.size(), 307200u * 3);
  EXPECT_FLOAT_EQ(p[0], -320.0f);
  EXPECT_FLOAT_EQ(p[1], -240.0f);
  EXPECT_FLOAT_EQ(p[2], 0.0f);
  EXPECT_FLOAT_EQ(p[3], -320.0f);
  EXPECT_FLOAT_EQ(p[4], -239.0f);
  EXPECT_FLOAT_EQ(p[480 * 3], -319.0f);  // x advances after a whole column
  EXPECT_TRUE(BuildBokehPoints(0, 480).empty());
}

// Every effect's reset restores the listed parameters and nothing else.
TEST(ResetParameters, RestoresDefaultsButNotSwitches) {
  // Values are moved off their defaults first, so a reset that did nothing would fail the checks.
  fx2dBloom bloom;
  bloom.m_bActive = true;
  bloom.m_qsBlurTexSize = 1;
  bloom.m_iBlurPasses = 3;
  bloom.m_f4Tint = D3DXVECTOR4(0, 0, 0, 1);
  bloom.ResetParameters();
  EXPECT_TRUE(bloom.m_bActive);
  EXPECT_EQ(bloom.m_qsBlurTexSize, 3);
  EXPECT_EQ(bloom.m_iBlurPasses, 32);
  EXPECT_EQ(bloom.m_f4Tint, D3DXVECTOR4(1, 1, 1, 0));

  fx2dAnamorphicLensFlare af;
  af.m_bActive = true;
  af.m_fWhiteCutoff = 0.1f;
  af.ResetParameters();
  EXPECT_TRUE(af.m_bActive);
  EXPECT_FLOAT_EQ(af.m_fWhiteCutoff, 0.8f);

  fx2dQuadPseudoLensFlare pf;
  pf.m_bActive = true;
  // Dirt and halos are booleans too, but they count as parameters and return to true, while
  // m_bActive stays as it was.
  pf.m_bDirt = false;
  pf.m_bHalos = false;
  pf.m_iGhosts = 9;
  pf.m_iBlurPasses = 1;
  pf.ResetParameters();
  EXPECT_TRUE(pf.m_bActive);
  EXPECT_TRUE(pf.m_bDirt);
  EXPECT_TRUE(pf.m_bHalos);
  EXPECT_EQ(pf.m_iGhosts, 4);
  EXPECT_EQ(pf.m_iBlurPasses, 16);

  fx2dQuadDOF dof;
  dof.m_bActive = true;
  // The choice of depth source survives the reset just like the active switch.
  dof.m_bExternDepth = true;
  dof.m_fFar = 1.0f;
  dof.m_qsBlurTexSize = 3;
  dof.ResetParameters();
  EXPECT_TRUE(dof.m_bActive);
  EXPECT_TRUE(dof.m_bExternDepth);
  EXPECT_FLOAT_EQ(dof.m_fFar, 50.0f);
  EXPECT_EQ(dof.m_qsBlurTexSize, 1);

  fx2dBokeh bokeh;
  bokeh.m_bActive = true;
  bokeh.m_fSizeFactor = 1.0f;
  bokeh.m_fNear = 7.0f;
  bokeh.ResetParameters();
  EXPECT_TRUE(bokeh.m_bActive);
  EXPECT_FLOAT_EQ(bokeh.m_fSizeFactor, 32.0f);
  EXPECT_FLOAT_EQ(bokeh.m_fNear, 7.0f);  // copied from the depth of field, not a parameter

  fx2dQuadGodRay gr;
  gr.m_bActive = true;
  // The position is kept as well; only the sample count goes back to its default here.
  gr.m_f2Position[0] = 0.3f;
  gr.m_iSamples = 1;
  gr.ResetParameters();
  EXPECT_TRUE(gr.m_bActive);
  EXPECT_FLOAT_EQ(gr.m_f2Position[0], 0.3f);
  EXPECT_EQ(gr.m_iSamples, 256);

  fx2dQuadRadialBlur rb;
  rb.m_fStrength = 1.0f;
  rb.m_f4Tint = D3DXVECTOR4(0, 0, 0, 0);
  rb.ResetParameters();
  EXPECT_FLOAT_EQ(rb.m_fStrength, 10.0f);
  EXPECT_EQ(rb.m_f4Tint, D3DXVECTOR4(1, 1, 1, 0));

  fx2dQuadMotionBlur mb;
  mb.m_bActive = true;
  mb.m_iTargetFPS = 60;
  mb.ResetParameters();
  EXPECT_TRUE(mb.m_bActive);
  EXPECT_EQ(mb.m_iTargetFPS, 30);

  fx2dQuadPostCollection pc;  // nothing to reset: parameters stay as the scene set them
  pc.m_fGamma = 2.0f;
  pc.ResetParameters();
  EXPECT_FLOAT_EQ(pc.m_fGamma, 2.0f);
}

// Returns zero for everything, so the time a quad sees comes only from what the test writes into
// m_llElapsed.
class FixedClock : public sysClockSource {
public:
  int64_t PerformanceFrequency() override { return 0; }
  int64_t PerformanceCounter() override { return 0; }
  uint32_t TickCount() override { return 0; }
};

TEST(QuadAlpha, VisibleOnlyInsideKeyWindows) {
  FixedClock clock;
  sysTimer timer(clock);
  sysTimer* previous = g_pTimer;
  // Animate takes its time from this global. The old pointer must be put back at the end, since
  // timer is a local; the checks in between are EXPECTs, because a failing ASSERT would return
  // before that happens.
  g_pTimer = &timer;
  fx2dQuad quad;
  // A fade in and a fade out with a gap from 2000 to 3000 that no key covers.
  quad.AddAlphaKey(eCurveLinear, 1000, 2000, 0.0f, 1.0f);
  quad.AddAlphaKey(eCurveLinear, 3000, 4000, 1.0f, 0.0f);

  // Halfway through the first key: (1500 - 1000) / 1000 = 0.5.
  timer.m_llElapsed = 1500;
  EXPECT_TRUE(quad.Animate());
  EXPECT_FLOAT_EQ(quad.m_fAlpha, 0.5f);
  // The end of a key still belongs to it.
  timer.m_llElapsed = 2000;
  EXPECT_TRUE(quad.Animate());
  EXPECT_FLOAT_EQ(quad.m_fAlpha, 1.0f);
  timer.m_llElapsed = 2500;
  EXPECT_FALSE(quad.Animate());
  EXPECT_FLOAT_EQ(quad.m_fAlpha, 1.0f);  // keeps the value of the last active frame
  // The start belongs to the key as well. Alpha was already 1 in the gap, so the return value is
  // what tells the two moments apart.
  timer.m_llElapsed = 3000;
  EXPECT_TRUE(quad.Animate());
  EXPECT_FLOAT_EQ(quad.m_fAlpha, 1.0f);
  g_pTimer = previous;
}

}  // namespace
