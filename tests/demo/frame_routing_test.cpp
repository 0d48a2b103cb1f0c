// What a whole frame of each window draws, in order, read from the context's call trace:
// the scene programme, the post chain into target 1, the overlays over it, the copy onto
// the back buffer and the present.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "demo/fx3dBillboardBase.h"
#include "demo/sysHeadless.h"
#include "demoContent.h"
#include "fx2d/fxQuadManager.h"
#include "gfx/ShaderFamily.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysSM.h"
#include "gfx/sysTM.h"
#include "platform/sysMessageBox.h"

namespace {

using Steps = std::vector<std::string>;

// Names of what a frame binds: shaders by their pixel (or compute) stage, views by target
// id ("0.2" = view 2 of target 0, "bb" the back buffer), textures by role ("x4" = extern
// texture 4).
class FrameNames {
public:
  // Takes the ids of the objects that exist now, so it has to run after the demo is initialised;
  // an object created later is reported as "?". If an id is entered twice, the later name replaces
  // the earlier.
  explicit FrameNames(sysGraphics& g) {
    static const std::map<int, const char*> shaders = {
        {eShaderAntialiasing, "antialiasing"}, {eShaderBillboard, "billboard"}, {eShaderBlur, "blur"},
        {eShaderBokeh, "bokeh"},   {eShaderBrightpass, "brightpass"},   {eShaderC4E, "c4e"},
        {eShaderDesignlines, "designlines"},   {eShaderDOF, "dof"},     {eShaderGodray, "godray"},
        {eShaderInstanceSRT, "instances"},     {eShaderKaleidoscope, "kaleidoscope"},
        {eShaderKaleidoscopeBlobs, "blobs"},   {eShaderMotionblur, "motionblur"},
        {eShaderParticleCurl, "particles"},    {eShaderPlasma, "plasma"}, {eShaderPostProcess, "PostProcess"},
        {eShaderPseudoLensflare, "pseudolensflare"}, {eShaderQuad, "quad"}, {eShaderRadialblur, "radialblur"},
        {eShaderTexmix, "texmix"}};
    for (const auto& [slot, name] : shaders) {
      // A slot may be empty or lack either stage. Both stages of one family share a name, which is
      // why the particles' dispatch and their draw both print as "particles".
      const ShaderBase* sh = g_pSM->GetShader(slot);
      if (sh && sh->m_pPS) m_shaders[sh->m_pPS->GetId()] = name;
      if (sh && sh->m_pCS) m_shaders[sh->m_pCS->GetId()] = name;
    }
    for (const auto& [id, target] : *g.m_mapRenderTargets) {
      // The render view and the shader view of the same index get the same name, so a surface
      // written by one step is recognisable when a later step reads it. A null target adds
      // nothing.
      for (uint32_t v = 0; target && v < target->m_iCount; ++v) {
        const std::string name = std::to_string(id) + (v ? "." + std::to_string(v) : "");
        m_views[target->m_pRTVs[v]->GetId()] = name;
        m_views[target->m_pSRVs[v]->GetId()] = name;
      }
    }
    m_views[g.m_pD3D11->m_pBackBufferRTV->GetId()] = "bb";
    for (int i = 0; i < 7; ++i) {
      if (gpu::ShaderResourceView* x = g_pTM->GetExternTexture(i)) m_views[x->GetId()] = "x" + std::to_string(i);
    }
    const fxQuadManager& qm = *g.m_pQM;
    m_views[qm.m_upQuad_Radial->m_pTexture->GetId()] = "radial";
    m_views[qm.m_upQuad_Logo->m_pTexture->GetId()] = "logo";
    m_views[g.m_pBillboard->texture->GetId()] = "spot";
  }

  const char* Shader(uint64_t id) const {
    const auto it = m_shaders.find(id);
    return it == m_shaders.end() ? "?" : it->second;
  }
  std::string View(uint64_t id) const {
    // Nothing bound prints as "-" and a bound but unlisted view as "?", so a failure message tells
    // the two apart.
    if (id == 0) return "-";
    const auto it = m_views.find(id);
    return it == m_views.end() ? "?" : it->second;
  }

private:
  std::map<uint64_t, const char*> m_shaders;
  std::map<uint64_t, std::string> m_views;
};

// The trace as "shader>target<reads" per draw (only the views the shader samples), the
// particles' compute pass as "particles:move", and "present".
Steps Describe(const gpu::CallTrace& trace, const FrameNames& names) {
  Steps steps;
  // The trace is replayed as binding state: each entry updates these variables and a draw reports
  // what they hold at that moment. They start at nothing bound, so a binding made before the trace
  // began does not show.
  uint64_t rtv = 0, pixelShader = 0, computeShader = 0, ps[3] = {}, vs[2] = {};
  for (const gpu::TraceEntry& e : trace.entries) {
    switch (e.call) {
      // Only the first render target is reported, and a count of 0 means that none is bound.
      case gpu::Call::OMSetRenderTargets: rtv = e.count ? e.objects[0] : 0; break;
      case gpu::Call::PSSetShader: pixelShader = e.count ? e.objects[0] : 0; break;
      case gpu::Call::CSSetShader: computeShader = e.count ? e.objects[0] : 0; break;
      case gpu::Call::PSSetShaderResources:
        // A call can bind several views from a start slot: slot 1 with count 2 fills ps[1] and
        // ps[2]. Slots beyond the ones reported are dropped.
        for (uint32_t i = 0; i < e.count && e.slot + i < 3; ++i) ps[e.slot + i] = e.objects[i];
        break;
      case gpu::Call::VSSetShaderResources:
        for (uint32_t i = 0; i < e.count && e.slot + i < 2; ++i) vs[e.slot + i] = e.objects[i];
        break;
      case gpu::Call::Dispatch: steps.push_back(std::string(names.Shader(computeShader)) + ":move"); break;
      case gpu::Call::Present: steps.push_back("present"); break;
      case gpu::Call::Draw:
      case gpu::Call::DrawIndexed:
      case gpu::Call::DrawInstanced:
      case gpu::Call::DrawIndexedInstanced: {
        const std::string shader = names.Shader(pixelShader);
        // One read from slot 0 is the default. Views stay bound from earlier draws, so printing
        // every slot would list leftovers; a shader that samples more than slot 0 needs its own
        // line here.
        std::vector<uint64_t> reads = {ps[0]};
        if (shader == "texmix" || shader == "dof") reads = {ps[0], ps[1], ps[2]};
        if (shader == "motionblur") reads = {ps[0], ps[1]};
        // The first two views are read from the vertex stage and the third from the pixel stage:
        // "bokeh>11<3,0.1,x5" is vs[0], vs[1], ps[0].
        if (shader == "bokeh") reads = {vs[0], vs[1], ps[0]};
        // Without their reads, successive scene draws into one target print alike, and Compress
        // can fold them into "c4e>0 x3".
        if (shader == "c4e") reads.clear();
        std::string step = shader + ">" + names.View(rtv);
        for (size_t i = 0; i < reads.size(); ++i) step += (i ? "," : "<") + names.View(reads[i]);
        steps.push_back(step);
        break;
      }
      default: break;
    }
  }
  return steps;
}

// Runs of one repeated step or of one repeated pair of steps (the blur ping-pong) written
// once with their count: "a x3", "a b x32".
Steps Compress(const Steps& steps) {
  // At each position a run of one step is tried first and a run of pairs only when that finds no
  // repeat. The steps a b a b a become "a b x2" and "a".
  Steps out;
  size_t i = 0;
  while (i < steps.size()) {
    size_t n = 1;
    while (i + n < steps.size() && steps[i + n] == steps[i]) ++n;
    if (n > 1) {
      out.push_back(steps[i] + " x" + std::to_string(n));
      i += n;
      continue;
    }
    size_t pairs = 1;
    // The bound keeps both halves of the next pair inside the list, and it also protects the read
    // of steps[i + 1] when i is the last step.
    while (i + 2 * pairs + 1 < steps.size() && steps[i + 2 * pairs] == steps[i] &&
           steps[i + 2 * pairs + 1] == steps[i + 1])
      ++pairs;
    if (pairs > 1) {
      out.push_back(steps[i] + " " + steps[i + 1] + " x" + std::to_string(pairs));
      i += 2 * pairs;
      continue;
    }
    out.push_back(steps[i++]);
  }
  return out;
}

class FrameRouting : public demotest::HeadlessTest {};

TEST_F(FrameRouting, EveryWindowDrawsItsProgrammeThenTheOverlaysThenTheBackBuffer) {
  // The order of these objects matters. The content has to be in the working directory before the
  // demo loads it, and destruction in reverse order takes the demo down before its folder.
  demotest::TempWorkDir dir;
  ASSERT_TRUE(demotest::WriteDemoContent(dir.Path()));
  sysMessageBoxCapture boxes;
  sysHeadlessDemo demo;
  ASSERT_TRUE(demo.Initialize(64, 36));
  const FrameNames names(demo.m_graphics);

  // The anamorphic flare and the bloom route alike: bright pass, the eighth-size blur pair at
  // the presets' 32 passes, the mix with the source into the destination.
  const Steps glowFrom3 = {"brightpass>12<3", "quad>9<12", "blur>10<9 blur>9<10 x32", "quad>11<9",
                            "texmix>4<3,11,-"};
  // The mirror of glowFrom3: it reads 4 and leaves its result in 3, because a target cannot be
  // read and written in the same draw. The two can therefore follow each other in either order.
  // Each unit of x32 is two blur draws, from 9 to 10 and back, so the result ends in 9, where the
  // next quad reads it.
  const Steps glowFrom4 = {"brightpass>12<4", "quad>9<12", "blur>10<9 blur>9<10 x32", "quad>11<9",
                            "texmix>3<4,11,-"};
  // These steps draw over what PostProcess left in target 1, and only then does the copy reach the
  // back buffer. Windows with other overlays, such as the logo or the fade, spell out their own
  // ending.
  const Steps overlays = {"quad>1<radial", "quad>1<x3", "quad>bb<1", "present"};
  // Joining does not fold repeats, so if two parts met in equal steps, the expected list would
  // have to be written already folded.
  auto join = [](std::initializer_list<Steps> parts) {
    Steps all;
    for (const Steps& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    int64_t t;
    const char* what;
    Steps steps;
  };
  // Read a row as a data path. In hypercube the scene goes to 0, is copied to 3, motion blur
  // writes 4, glowFrom4 moves the picture to 3 and glowFrom3 back to 4, where PostProcess picks it
  // up for target 1. Adding or removing a step that swaps 3 and 4 changes the source of everything
  // after it. In ufo the two glows run in the opposite order, so PostProcess reads 3.
  const Case cases[] = {
      {6700, "kaleidoscope with the logo and the instanced quads",
       join({{"kaleidoscope>7<x1", "blobs>8<x0", "texmix>4<7,8,-", "quad>3<4", "instances>3<4"},
             glowFrom3,
             {"PostProcess>1<4", "quad>1<logo", "quad>1<x3", "quad>bb<1", "present"}})},
      {12800, "sun with the design lines",
       join({{"c4e>0", "billboard>0<spot", "quad>3<0", "antialiasing>4<0", "godray>12<0.2", "texmix>3<12,4,-",
              "brightpass>12<0.2", "pseudolensflare>13<12", "quad>9<13", "blur>10<9 blur>9<10 x16", "quad>11<9",
              "texmix>12<11,x4,-", "texmix>4<3,12,-", "designlines>3<4", "PostProcess>1<3"},
             overlays})},
      {25600, "hypercube",
       join({{"c4e>0", "quad>3<0", "motionblur>4<3,0.3"}, glowFrom4, glowFrom3, {"PostProcess>1<4"}, overlays})},
      {38400, "shroom",
       join({{"c4e>0 x3", "quad>3<0", "antialiasing>4<0", "quad>5<4", "blur>6<5 blur>5<6 x2", "quad>11<5",
              "dof>3<4,11,0.1", "bokeh>11<3,0.1,x5", "texmix>4<11,3,-"},
             glowFrom4, glowFrom3, {"PostProcess>1<4"}, overlays})},
      {51200, "ufo",
       join({{"c4e>0", "quad>3<0", "antialiasing>4<0", "quad>5<4", "blur>6<5 blur>5<6 x4", "quad>11<5",
              "dof>3<4,11,0.1", "bokeh>11<3,0.1,x5", "texmix>4<11,3,-", "brightpass>12<0.2",
              "pseudolensflare>13<12", "quad>9<13", "blur>10<9 blur>9<10 x16", "quad>11<9", "texmix>12<11,x4,-",
              "texmix>3<4,12,-"},
             glowFrom3, glowFrom4, {"PostProcess>1<3"}, overlays})},
      {64000, "alien",
       join({{"c4e>0", "particles:move", "particles>0<x6", "quad>3<0", "antialiasing>4<0", "brightpass>12<4",
              "radialblur>7<12", "texmix>3<4,7,-", "quad>5<3", "blur>6<5 blur>5<6 x2", "quad>11<5",
              "dof>4<3,11,0.1", "PostProcess>1<4"},
             overlays})},
      {70800, "greets",
       join({{"c4e>0", "quad>1<0", "c4e>0", "quad>2<0", "plasma>15<-", "texmix>3<1,2,15", "quad>0<3",
              "antialiasing>4<0", "PostProcess>1<4"},
             overlays})},
      {82000, "greets under the closing fade",
       {"c4e>0", "quad>1<0", "c4e>0", "quad>2<0", "plasma>15<-", "texmix>3<1,2,15", "quad>0<3", "antialiasing>4<0",
        "PostProcess>1<4", "quad>1<x3", "quad>1<-", "quad>bb<1", "present"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t) + " ms, " + c.what);
    gpu::CallTrace trace;
    // The trace belongs to this pass of the loop, so the context has to let go of it right after
    // the frame, before it is destroyed.
    g_pContext->SetTrace(&trace);
    // One demo draws all the cases in turn, so whatever a frame leaves behind is carried into the
    // next.
    demo.DrawFrame(c.t, 0.5f);
    g_pContext->SetTrace(nullptr);
    const Steps steps = Compress(Describe(trace, names));
    // An expectation instead of an assertion lets the remaining windows run after a mismatch, and
    // the trace label above says which one failed.
    EXPECT_EQ(steps, c.steps);
  }
  // An error reported through a message box fails the test here even when the steps match.
  EXPECT_TRUE(boxes.Calls().empty());
}

}  // namespace
