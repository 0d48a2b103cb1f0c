// Which targets each step binds and reads, seen through the context's call trace.
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "gfx/sysSM.h"
#include "gfx/sysTM.h"
#include "gpu_fixture.h"

namespace fx2dtest {
namespace {

using Steps = std::vector<std::string>;

// Renders a frame and turns each traced draw into a short string, so a test can compare the whole
// route with one vector. Run takes the draws from RunTraced and passes them to Describe, which
// names every sampled view through View.
class ChainRouting : public ChainTest {
protected:
  // "shader>target<reads": reads are target ids ("0.2" = view 2 of target 0), "x4" an extern
  // texture, "-" nothing; only the views the shader samples are listed.
  std::string Describe(const DrawRecord& d) const {
    // Built once, as Describe runs for every draw. A step that uses a shader not in this map shows
    // up as "?" and needs an entry here.
    static const std::map<int, std::string> names = {
        {eShaderAntialiasing, "antialiasing"}, {eShaderBlur, "blur"},       {eShaderBokeh, "bokeh"},
        {eShaderBrightpass, "brightpass"},     {eShaderDesignlines, "designlines"},
        {eShaderDOF, "dof"},                   {eShaderGodray, "godray"},   {eShaderMotionblur, "motionblur"},
        {eShaderPostProcess, "PostProcess"},   {eShaderPseudoLensflare, "pseudolensflare"},
        {eShaderQuad, "quad"},                 {eShaderRadialblur, "radialblur"}, {eShaderTexmix, "texmix"}};
    // Stays -1 when no listed shader has the draw's id; such a draw prints "?" and lists only PS
    // t0.
    int slot = -1;
    for (const auto& [n, name] : names)
      if (PixelShaderId(n) == d.pixelShader) slot = n;
    std::string out = slot >= 0 ? names.at(slot) : "?";
    // Only the first colour target is named, even if the draw has several bound.
    out += ">" + (d.rtvs.empty() ? std::string("-") : std::to_string(TargetOfRtv(d.rtvs[0])));
    std::vector<uint64_t> reads;
    // The bokeh draw also samples in its vertex shader, so VS t0 and t1 come before PS t0:
    // "3,0.1,x5" means target 3 and view 1 of target 0 for the vertex shader, extern texture 5 for
    // the pixel shader.
    if (slot == eShaderTexmix || slot == eShaderDOF) reads = {d.ps[0], d.ps[1], d.ps[2]};
    else if (slot == eShaderMotionblur) reads = {d.ps[0], d.ps[1]};
    else if (slot == eShaderBokeh) reads = {d.vs[0], d.vs[1], d.ps[0]};
    else reads = {d.ps[0]};
    out += "<";
    for (size_t i = 0; i < reads.size(); ++i) out += (i ? "," : "") + View(reads[i]);
    return out;
  }

  // Tries the targets first, then the extern textures. View 0 gets no suffix, so "0" is the first
  // view of target 0 and "0.2" its third; an id found in neither place gives "?", which makes the
  // comparison fail visibly.
  std::string View(uint64_t id) const {
    if (id == 0) return "-";
    int view = 0;
    const int target = TargetOfSrv(id, &view);
    if (target >= 0) return std::to_string(target) + (view ? "." + std::to_string(view) : "");
    for (int i = 0; i < 7; ++i)
      if (g_pTM->GetExternTexture(i) && g_pTM->GetExternTexture(i)->GetId() == id) return "x" + std::to_string(i);
    return "?";
  }

  // Each call renders a whole frame with the current switches and timer value, so calling it twice
  // means two frames.
  Steps Run() {
    Steps steps;
    for (const DrawRecord& d : RunTraced()) steps.push_back(Describe(d));
    return steps;
  }

  int CountDraws(const std::vector<DrawRecord>& draws, int iShader) const {
    int n = 0;
    for (const DrawRecord& d : draws) n += d.pixelShader == PixelShaderId(iShader);
    return n;
  }
};

TEST_F(ChainRouting, EveryEffectOffCompositesTarget3) {
  DrawScene();
  EXPECT_EQ(Run(), Steps({"PostProcess>1<3"}));
  // inactive steps are skipped before they bind anything: only the output is bound
  gpu::CallTrace trace;
  g_pContext->SetTrace(&trace);
  s->chain->Run(s->chain->Target(1));
  // The context was given the address of a local, so it has to let go of it before the test
  // returns.
  g_pContext->SetTrace(nullptr);
  int binds = 0;
  for (const gpu::TraceEntry& e : trace.entries) binds += e.call == gpu::Call::OMSetRenderTargets;
  EXPECT_EQ(binds, 1);
}

// Each step alone: what it binds and reads, in order (one blur pass where it blurs).
TEST_F(ChainRouting, EachStepReadsAndWritesItsTargets) {
  fxQuadManager& qm = *s->qm;
  struct Case {
    const char* name;
    std::function<void()> enable;
    Steps steps;
  };
  // DrawScene leaves the colour in target 3 and a single active step writes its result to 4, so
  // each route ends with the composite reading 4. An effect that needs scratch targets fills those
  // first and touches 4 only in its last draw.
  const Case cases[] = {
      {"anti-aliasing", [&] { qm.m_upQuad_AntiAliasing->m_bActive = true; },
       {"antialiasing>4<0", "PostProcess>1<4"}},
      {"radial blur", [&] { qm.m_upQuad_RadialBlur->m_bActive = true; },
       {"brightpass>12<3", "radialblur>7<12", "texmix>4<3,7,-", "PostProcess>1<4"}},
      {"depth of field", [&] { qm.m_upQuad_DOF->m_bActive = true; qm.m_upQuad_DOF->m_iBlurPasses = 1; },
       {"quad>5<3", "blur>6<5", "blur>5<6", "quad>11<5", "dof>4<3,11,0.1", "PostProcess>1<4"}},
      {"depth of field, extern depth",
       [&] {
         // With zero passes both blur draws drop out and 11 is filled straight from 5; the extern
         // depth replaces the third read of the dof draw, 0.1, by x2.
         qm.m_upQuad_DOF->m_bActive = true;
         qm.m_upQuad_DOF->m_iBlurPasses = 0;
         qm.m_upQuad_DOF->m_bExternDepth = true;
       },
       {"quad>5<3", "quad>11<5", "dof>4<3,11,x2", "PostProcess>1<4"}},
      {"bokeh", [&] { s->bokeh->m_bActive = true; },
       {"bokeh>11<3,0.1,x5", "texmix>4<11,3,-", "PostProcess>1<4"}},
      {"motion blur", [&] { qm.m_upQuad_MotionBlur->m_bActive = true; },
       {"motionblur>4<3,0.3", "PostProcess>1<4"}},
      {"god rays", [&] { qm.m_upQuad_GodRay->m_bActive = true; },
       {"godray>12<0.2", "texmix>4<12,3,-", "PostProcess>1<4"}},
      {"pseudo lens flare with dirt",
       [&] { qm.m_upQuad_PseudoLensFlare->m_bActive = true; qm.m_upQuad_PseudoLensFlare->m_iBlurPasses = 1; },
       {"brightpass>12<0.2", "pseudolensflare>13<12", "quad>9<13", "blur>10<9", "blur>9<10", "quad>11<9",
        "texmix>12<11,x4,-", "texmix>4<3,12,-", "PostProcess>1<4"}},
      {"pseudo lens flare without dirt",
       [&] {
         qm.m_upQuad_PseudoLensFlare->m_bActive = true;
         qm.m_upQuad_PseudoLensFlare->m_iBlurPasses = 1;
         // Without dirt the mix into 12 is left out, and the final texmix reads the blurred 11
         // directly instead of 12.
         qm.m_upQuad_PseudoLensFlare->m_bDirt = false;
       },
       {"brightpass>12<0.2", "pseudolensflare>13<12", "quad>9<13", "blur>10<9", "blur>9<10", "quad>11<9",
        "texmix>4<3,11,-", "PostProcess>1<4"}},
      {"anamorphic flare", [&] { s->anamorphic->m_bActive = true; s->anamorphic->m_iBlurPasses = 1; },
       {"brightpass>12<3", "quad>9<12", "blur>10<9", "blur>9<10", "quad>11<9", "texmix>4<3,11,-",
        "PostProcess>1<4"}},
      {"bloom", [&] { s->bloom->m_bActive = true; s->bloom->m_iBlurPasses = 1; },
       {"brightpass>12<3", "quad>9<12", "blur>10<9", "blur>9<10", "quad>11<9", "texmix>4<3,11,-",
        "PostProcess>1<4"}},
  };
  // One scene serves all cases, since bindings are compared here and not pixels.
  DrawScene();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lambdas only add to the current state, so an effect left on by the case before would put
    // its draws into this route.
    ResetEffects();
    c.enable();
    EXPECT_EQ(Run(), c.steps);
  }
}

TEST_F(ChainRouting, BloomBlurUsesThePairOfItsSize) {
  struct Case {
    int size;
    Steps blur;
  };
  // The pair for a size starts at target 3 + 2 · size: 5 and 6, 7 and 8, 9 and 10. A pass goes
  // from the first to the second and back, so the result always ends in the first, and the copy
  // into 11 can read it whatever the pass count. Two passes give four blur draws.
  const Case cases[] = {
      {1, {"quad>5<12", "blur>6<5", "blur>5<6", "blur>6<5", "blur>5<6", "quad>11<5"}},
      {2, {"quad>7<12", "blur>8<7", "blur>7<8", "blur>8<7", "blur>7<8", "quad>11<7"}},
      {3, {"quad>9<12", "blur>10<9", "blur>9<10", "blur>10<9", "blur>9<10", "quad>11<9"}},
  };
  DrawScene();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ResetEffects();
    s->bloom->m_bActive = true;
    s->bloom->m_iBlurPasses = 2;
    s->bloom->m_qsBlurTexSize = c.size;
    // The bright pass before the blur and the two draws after it do not depend on the size.
    Steps expected = {"brightpass>12<3"};
    expected.insert(expected.end(), c.blur.begin(), c.blur.end());
    expected.push_back("texmix>4<3,11,-");
    expected.push_back("PostProcess>1<4");
    EXPECT_EQ(Run(), expected);
  }
}

TEST_F(ChainRouting, ZeroBlurPassesStillCopyThroughTheSmallTarget) {
  DrawScene();
  s->bloom->m_bActive = true;
  s->bloom->m_iBlurPasses = 0;
  // Compared with one pass, only the two blur draws are gone. The copies 12 to 9 and 9 to 11
  // remain, so texmix still finds its input in 11.
  EXPECT_EQ(Run(), Steps({"brightpass>12<3", "quad>9<12", "quad>11<9", "texmix>4<3,11,-", "PostProcess>1<4"}));
}

TEST_F(ChainRouting, DefaultPassCountsDrawTheBlurQuadTwicePerPass) {
  DrawScene();
  s->bloom->m_bActive = true;
  // 32 default passes of two draws each make 64; the pseudo lens flare below defaults to 16 passes
  // and so gives 32.
  EXPECT_EQ(CountDraws(RunTraced(), eShaderBlur), 64);
  // Without this reset the bloom's 64 draws would be counted along with those of the flare.
  ResetEffects();
  s->anamorphic->m_bActive = true;
  EXPECT_EQ(CountDraws(RunTraced(), eShaderBlur), 64);
  ResetEffects();
  s->qm->m_upQuad_PseudoLensFlare->m_bActive = true;
  EXPECT_EQ(CountDraws(RunTraced(), eShaderBlur), 32);
}

// Every active step swaps source and destination; the composite reads whichever holds
// the last result.
TEST_F(ChainRouting, CompositeReadsTheLastResult) {
  // Renders a frame and keeps its last draw. There is no reset between the calls below, so the
  // active steps add up: an odd number of swaps leaves the result in 4, an even number in 3.
  auto composite = [&] { return Run().back(); };
  DrawScene();
  s->bloom->m_bActive = true;
  EXPECT_EQ(composite(), "PostProcess>1<4");
  s->anamorphic->m_bActive = true;
  EXPECT_EQ(composite(), "PostProcess>1<3");

  SetEveryEffect(true);  // the other seven as well
  EXPECT_EQ(composite(), "PostProcess>1<4");  // nine swaps
  // 15000 lies inside the design-lines window, which makes that step the tenth swap.
  // SetEveryEffect does not switch it on; the timer does.
  s->timer.m_llElapsed = 15000;
  EXPECT_EQ(composite(), "PostProcess>1<3");  // and the design lines
}

TEST_F(ChainRouting, DesignLinesOnlyInsideTheirWindow) {
  struct Case {
    int64_t t;
    Steps steps;
  };
  // Both ends of the window are tested together with the value just outside each. No switch is
  // set, because the elapsed time alone decides whether the step runs.
  const Case cases[] = {
      {12799, {"PostProcess>1<3"}},
      {12800, {"designlines>4<3", "PostProcess>1<4"}},
      {19300, {"designlines>4<3", "PostProcess>1<4"}},
      {19301, {"PostProcess>1<3"}},
  };
  DrawScene();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    s->timer.m_llElapsed = c.t;
    EXPECT_EQ(Run(), c.steps);
  }
}

TEST_F(ChainRouting, BokehTakesTheDepthOfFieldPlanesWhileThatIsOff) {
  DrawScene();
  s->bokeh->m_bActive = true;
  s->qm->m_upQuad_DOF->m_fNear = 2.0f;
  s->qm->m_upQuad_DOF->m_fFar = 20.0f;
  // The planes are handed to the bokeh while the chain runs, so a frame has to go by before they
  // can be checked.
  RunTraced();
  EXPECT_FLOAT_EQ(s->bokeh->m_fNear, 2.0f);
  EXPECT_FLOAT_EQ(s->bokeh->m_fFar, 20.0f);
}

TEST_F(ChainRouting, RepeatedQuadDrawsIssueNoStateChanges) {
  DrawScene();
  s->bloom->m_bActive = true;
  // Eight passes give 16 blur draws, and with bright pass, two copies, mix and composite the frame
  // has 21 draws in which a redundant state call could show up.
  s->bloom->m_iBlurPasses = 8;
  RunTraced();  // settles the states
  gpu::CallTrace trace;
  g_pContext->SetTrace(&trace);
  // Only this second frame is counted, as the first may still have to change states left by the
  // scene drawing.
  s->chain->Run(s->chain->Target(1));
  g_pContext->SetTrace(nullptr);
  int stateCalls = 0;
  for (const gpu::TraceEntry& e : trace.entries)
    stateCalls += e.call == gpu::Call::RSSetState || e.call == gpu::Call::OMSetDepthStencilState ||
                  e.call == gpu::Call::OMSetBlendState;
  EXPECT_EQ(stateCalls, 0);
}

}  // namespace
}  // namespace fx2dtest
