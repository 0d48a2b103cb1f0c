// Shared quads whose draws keep state of their own: the kaleidoscope's held audio level and
// the vignette's blend state.
#include <gtest/gtest.h>

#include "gfx/sysRSM.h"
#include "gfx/sysTM.h"
#include "gpu_fixture.h"
#include "platform/sysSound.h"

namespace fx2dtest {
namespace {

class SharedQuads : public ChainTest {};

TEST_F(SharedQuads, KaleidoscopeResamplesTheAudioLevelEvery200Ms) {
  sysSound sound;
  sysSound* previous = g_pSound;
  g_pSound = &sound;
  fx2dQuadKaleidoscope& k = *s->qm->m_upQuad_Kaleidoscope;
  k.m_llAudioSampleTime = 0;
  k.m_fAudioValue = 0.0f;
  s->chain->Bind(7);

  struct Step {
    int64_t t;
    float peak;
    float held;
  };
  const Step steps[] = {
      {100, 0.9f, 0.0f},   // not yet 200 ms since the start
      {200, 0.5f, 0.5f},   // sampled
      {399, 0.7f, 0.5f},   // held
      {400, 0.3f, 0.3f},   // sampled again
  };
  for (const Step& st : steps) {
    s->timer.m_llElapsed = st.t;
    sound.m_fPeak = st.peak;
    k.Draw();
    EXPECT_FLOAT_EQ(k.m_fAudioValue, st.held) << "at " << st.t;
  }
  EXPECT_EQ(k.m_llAudioSampleTime, 400);
  g_pSound = previous;
}

TEST_F(SharedQuads, VignetteBlendsTheVignetteTexture) {
  fx2dQuadVignette& v = *s->qm->m_upQuad_Vignette;
  v.m_fVignetteAlpha = 0.75f;
  s->chain->Bind(14);
  gpu::CallTrace trace;
  g_pContext->SetTrace(&trace);
  v.Draw();
  g_pContext->SetTrace(nullptr);
  EXPECT_EQ(g_pRSM->m_iBlendState, eBlendAlpha);
  EXPECT_FLOAT_EQ(v.m_fAlpha, 0.75f);
  const std::vector<DrawRecord> draws = Draws(trace);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].ps[0], g_pTM->GetExternTexture(3)->GetId());
  // later full-screen passes go back to opaque
  s->qm->m_upQuad_Blur4->Prepare();
  EXPECT_EQ(g_pRSM->m_iBlendState, eBlendOff);
}

}  // namespace
}  // namespace fx2dtest
