/*
 * Builds one graphics stack for the whole test program, on first use and inside a temporary
 * content folder, and lets tests run the post chain on it and check what was drawn. A set-up error
 * is kept as text in the stack, and each fixture's SetUp reports it. A test usually uploads a
 * synthetic scene, runs the chain under a call trace, and maps the object ids of the recorded
 * draws back to render targets and shaders. Because the stack is shared, SetUp resets the effects
 * and the validation messages before each test. The stack is released after the last test, before
 * static destruction.
 */
#include "gpu_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/sysException.h"
#include "core/sysRandom.h"
#include "gfx/ShaderFamily.h"
#include "gfx/sysRSM.h"
#include "gfx/sysSM.h"
#include "gfx/sysTM.h"
#include "image_writer.h"
#include "platform/sysWindow.h"

namespace fx2dtest {

namespace fs = std::filesystem;

namespace {

// Built-in textures of the content folder, made by code: a noise tile, a picture, a radial
// depth ramp, the vignette, a lens-dirt pattern, a pentagon-ish bokeh shape, a dot.
void WriteBuiltinTextures(const fs::path& folder) {
  const int n = 32;
  // Runs the callback once per texel. It gets the integer position and the centre's offset from
  // the middle of the picture, from −0.484 to 0.484 for 32 texels, so the radial pictures are
  // symmetric.
  auto image = [&](auto&& texel) {
    std::vector<uint8_t> rgba(static_cast<size_t>(n * n * 4));
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float u = (static_cast<float>(x) + 0.5f) / n - 0.5f;
        const float v = (static_cast<float>(y) + 0.5f) / n - 0.5f;
        uint8_t* p = &rgba[static_cast<size_t>((y * n + x) * 4)];
        texel(x, y, u, v, p);
      }
    return rgba;
  };
  auto gray = [](uint8_t* p, float f) {
    // The clamp must come before the cast: converting a float outside 0 … 255 to uint8_t is
    // undefined, and the radial pictures do pass values below 0 and above 1.
    const auto c = static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f);
    p[0] = p[1] = p[2] = c;
    p[3] = 255;
  };
  // Scaled so that 1 is the middle of an edge; the corner texels reach about 1.37.
  const auto radius = [](float u, float v) { return std::sqrt(u * u + v * v) * 2.0f; };
  WriteImage(folder / "noise64x64.png", n, n, image([&](int x, int y, float, float, uint8_t* p) {
               gray(p, static_cast<float>((x * 37 + y * 91) % 64) / 63.0f);
             }));
  WriteImage(folder / "snail.jpg", n, n, image([&](int x, int, float, float, uint8_t* p) {
               gray(p, static_cast<float>(x) / n);
             }));
  WriteImage(folder / "dof_radial.jpg", n, n, image([&](int, int, float u, float v, uint8_t* p) {
               gray(p, radius(u, v));
             }));
  WriteImage(folder / "vignette.png", n, n, image([&](int, int, float u, float v, uint8_t* p) {
               p[0] = p[1] = p[2] = 0;
               // Black everywhere, with the shape in alpha: transparent up to radius 0.6, then
               // rising to about 0.77 at the corners.
               p[3] = static_cast<uint8_t>(std::clamp(radius(u, v) - 0.6f, 0.0f, 1.0f) * 255.0f);
             }));
  WriteImage(folder / "dirty_lens.jpg", n, n, image([&](int x, int y, float, float, uint8_t* p) {
               // A checkerboard of 4 × 4 texel blocks: the lowest bit of the xor is 1 when exactly
               // one block index is odd, giving 1.0, otherwise 0.4.
               gray(p, 0.4f + 0.6f * static_cast<float>(((x / 4) ^ (y / 4)) & 1));
             }));
  WriteImage(folder / "bokeh_geo_penta.jpg", n, n, image([&](int, int, float u, float v, uint8_t* p) {
               gray(p, radius(u, v) < 0.8f ? 1.0f : 0.0f);
             }));
  WriteImage(folder / "particle_dot.jpg", n, n, image([&](int, int, float u, float v, uint8_t* p) {
               gray(p, 1.0f - radius(u, v));
             }));
}

// Returns an empty string on success, otherwise the reason. It stops at the first failure and
// releases nothing; what was made so far stays in the stack or the globals for the environment's
// TearDown.
std::string Build(Stack& s) {
  const fs::path shaders = fs::path(VORTEX_BINARY_DIR) / "vortex_data";
  if (!fs::exists(shaders / "quad_PS.cso")) return "no compiled shaders in " + shaders.string();

  // The process id keeps test programs that run at the same time apart; a folder left by an
  // earlier process with the same id is removed first.
  s.dir = fs::temp_directory_path() / ("vortex_fx2d_" + std::to_string(getpid()));
  fs::remove_all(s.dir);
  fs::create_directories(s.dir / "vortex_data");
  for (const fs::directory_entry& e : fs::directory_iterator(shaders))
    if (e.path().extension() == ".cso") fs::create_symlink(e.path(), s.dir / "vortex_data" / e.path().filename());
  WriteBuiltinTextures(s.dir / "vortex_data");
  // The old directory is remembered before the change, since TearDown has to leave the temporary
  // folder before deleting it. The change comes before the managers are made, so relative content
  // paths lead into this folder.
  s.previousDir = fs::current_path();
  fs::current_path(s.dir);

  g_iScreenWidth = kWidth;
  g_iScreenHeight = kHeight;
  g_pTimer = &s.timer;
  sysSrand(1337);
  gpu::DeviceCreateInfo info;
  info.EnableValidation = true;
  info.EnableWindowSurfaces = false;
  if (!s.d3d.Initialize(false, kWidth, kHeight, false, nullptr, 10000.0f, 1.0f, info))
    return "device initialisation failed";
  // The globals are published only after the device has been initialised, and before the managers,
  // which are created and filled through them.
  g_pD3D11 = &s.d3d;
  g_pDevice = s.d3d.m_pDevice;
  g_pContext = s.d3d.m_pContext;
  try {
    g_pRSM = new sysRSM();
    g_pRSM->SetFrameConstants(s.d3d, 1.0f, 10000.0f);
    g_pSM = new sysSM(sysShaderFactory{});
    g_pTM = new sysTM();
    g_pTM->LoadBuiltinTextures(g_pDevice);
    s.targets = CreateRenderTargets();
  } catch (const sysException& e) {
    return "set-up threw: " + std::string(e.what());
  }
  s.qm = new fxQuadManager();
  if (!s.qm->Create()) return "m_pQM->Create";
  s.bokeh = new fx2dBokeh();
  if (!s.bokeh->CreateBokeh()) return "m_pBokeh->Create";
  s.bloom = new fx2dBloom();
  s.anamorphic = new fx2dAnamorphicLensFlare();
  // The chain is made last because it is given pointers to the other pieces, which must outlive
  // it.
  s.chain = new fxPostChain(s.bokeh, s.anamorphic, s.bloom, s.targets, s.qm);
  return {};
}

std::unique_ptr<Stack> g_stack;

// Vulkan must be gone before the process exits (the validation layer's own statics are
// destroyed by then), so the stack is torn down when the test program ends its run.
class StackEnvironment : public ::testing::Environment {
public:
  void TearDown() override {
    if (!g_stack) return;
    Stack& s = *g_stack;
    // The GPU may still be using the objects deleted below, so it has to be idle first.
    if (g_pDevice) g_pDevice->WaitIdle();
    // Release runs against the order of creation: the chain before the effects it points to, then
    // the targets, the managers, and the device last, since the resources above were made from it.
    delete s.chain;
    delete s.anamorphic;
    delete s.bloom;
    delete s.bokeh;
    delete s.qm;
    ReleaseRenderTargets(s.targets);
    delete g_pTM;
    g_pTM = nullptr;
    delete g_pSM;
    g_pSM = nullptr;
    delete g_pRSM;
    g_pRSM = nullptr;
    s.d3d.Shutdown();
    g_pDevice = nullptr;
    g_pContext = nullptr;
    g_pD3D11 = nullptr;
    g_pTimer = nullptr;
    // The error_code overloads keep a file system error from being thrown out of the teardown.
    std::error_code ec;
    if (!s.previousDir.empty()) fs::current_path(s.previousDir, ec);
    if (!s.dir.empty()) fs::remove_all(s.dir, ec);
    g_stack.reset();
  }
};

// Registration happens during static initialisation, before the tests run. GoogleTest takes
// ownership of the environment, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new StackEnvironment);

}  // namespace

Stack& GetStack() {
  if (!g_stack) {
    // The stack is stored before it is built, so a failed build is not tried again: later calls
    // return the same stack with its error.
    g_stack = std::make_unique<Stack>();
    g_stack->error = Build(*g_stack);
  }
  return *g_stack;
}

// Replays the trace as a small state machine and copies the current bindings at each draw.
// Bindings persist between draws, so a record may hold a texture bound for an earlier draw and
// never replaced.
std::vector<DrawRecord> Draws(const gpu::CallTrace& trace) {
  std::vector<DrawRecord> draws;
  DrawRecord state;
  for (const gpu::TraceEntry& e : trace.entries) {
    switch (e.call) {
      case gpu::Call::OMSetRenderTargets:
        // An entry stores at most kMaxObjects ids although its count may be larger, so the copy is
        // capped.
        state.rtvs.assign(e.objects, e.objects + std::min(e.count, gpu::TraceEntry::kMaxObjects));
        break;
      case gpu::Call::PSSetShaderResources:
        // Only pixel shader slots 0 … 2 are kept: a call with slot 1 and count 3 fills slots 1 and
        // 2 and drops slot 3. The vertex shader case below keeps slots 0 and 1 in the same way.
        for (uint32_t i = 0; i < e.count && i < gpu::TraceEntry::kMaxObjects; ++i)
          if (e.slot + i < 3) state.ps[e.slot + i] = e.objects[i];
        break;
      case gpu::Call::VSSetShaderResources:
        for (uint32_t i = 0; i < e.count && i < gpu::TraceEntry::kMaxObjects; ++i)
          if (e.slot + i < 2) state.vs[e.slot + i] = e.objects[i];
        break;
      case gpu::Call::PSSetShader:
        state.pixelShader = e.count ? e.objects[0] : 0;
        break;
      case gpu::Call::Draw:
      case gpu::Call::DrawIndexed:
      case gpu::Call::DrawInstanced:
      case gpu::Call::DrawIndexedInstanced:
        draws.push_back(state);
        break;
      default:
        break;
    }
  }
  return draws;
}

void ChainTest::SetUp() {
  s = &GetStack();
  // A fatal failure returns from SetUp and GoogleTest then skips the test body, so no test runs on
  // a half-built stack.
  if (!s->error.empty()) GTEST_FAIL() << "graphics stack: " << s->error;
  // Messages left from the build or another test would otherwise be blamed on this one.
  g_pDevice->ClearValidationMessages();
  ResetEffects();
}

void ChainTest::TearDown() {
  if (!s || !s->error.empty()) return;
  // The recorded work is submitted and finished before the messages are read, so they cover
  // everything the test drew. Each one becomes a non-fatal failure, so all are listed.
  g_pContext->Flush();
  g_pDevice->WaitIdle();
  const std::vector<std::string> messages = g_pDevice->GetValidationMessages();
  for (const std::string& m : messages) ADD_FAILURE() << "validation: " << m;
}

void ChainTest::ResetEffects(int64_t t) {
  fxQuadManager& qm = *s->qm;
  fxPostProcessBase* effects[] = {qm.m_upQuad_RadialBlur.get(), qm.m_upQuad_DOF.get(),
                                  qm.m_upQuad_MotionBlur.get(),  qm.m_upQuad_GodRay.get(),
                                  qm.m_upQuad_PseudoLensFlare.get(), s->bokeh, s->bloom, s->anamorphic};
  for (fxPostProcessBase* e : effects) e->ResetParameters();
  // Done after the parameter reset, so every effect starts switched off whatever the reset left; a
  // test turns on just what it needs. Anti-aliasing is not in the list above and is only switched
  // off.
  SetEveryEffect(false);
  qm.m_upQuad_DOF->m_bExternDepth = false;
  s->timer.m_llElapsed = t;
  s->timer.m_iFPS = 60;
}

void ChainTest::SetEveryEffect(bool bActive) {
  fxQuadManager& qm = *s->qm;
  for (bool* active : {&qm.m_upQuad_AntiAliasing->m_bActive, &qm.m_upQuad_RadialBlur->m_bActive,
                       &qm.m_upQuad_DOF->m_bActive, &s->bokeh->m_bActive, &qm.m_upQuad_MotionBlur->m_bActive,
                       &qm.m_upQuad_GodRay->m_bActive, &qm.m_upQuad_PseudoLensFlare->m_bActive,
                       &s->anamorphic->m_bActive, &s->bloom->m_bActive})
    *active = bActive;
}

// Fills the four views of target 0 from the CPU, so a test has known input without drawing
// geometry.
void ChainTest::DrawScene() {
  fxRenderToTexture* scene = s->chain->Target(0);
  std::vector<float> views[4];
  for (auto& v : views) v.assign(static_cast<size_t>(kWidth * kHeight * 4), 0.0f);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const size_t i = static_cast<size_t>((y * kWidth + x) * 4);
      // An 8 × 8 patch that is bright in the colour view and also the only light in the glow view;
      // the 16 × 16 patch is bright in colour alone.
      const bool small = x >= 24 && x < 32 && y >= 48 && y < 56;
      const bool bright = (x >= 100 && x < 116 && y >= 16 && y < 32) || small;
      const float fx = static_cast<float>(x) / kWidth;
      const float fy = static_cast<float>(y) / kHeight;
      // colour: a dim gradient with two over-bright patches
      views[0][i + 0] = bright ? 1.2f : 0.02f + 0.12f * fx;
      views[0][i + 1] = bright ? 1.1f : 0.02f + 0.12f * fy;
      views[0][i + 2] = bright ? 0.9f : 0.1f;
      views[0][i + 3] = 1.0f;
      // depth: far on the right
      views[1][i + 0] = views[1][i + 1] = views[1][i + 2] = fx;
      views[1][i + 3] = 1.0f;
      // glow: the small patch, a light in the picture
      views[2][i + 0] = views[2][i + 1] = views[2][i + 2] = small ? 0.2f : 0.0f;
      views[2][i + 3] = 1.0f;
      // motion: a small sideways smear
      views[3][i + 0] = 0.01f;
      views[3][i + 3] = 1.0f;
    }
  // Each texel is four floats, 16 bytes, hence the row pitch of kWidth * 16.
  for (int v = 0; v < 4; ++v)
    g_pContext->UpdateSubresource(scene->m_pTextures[v], 0, nullptr, views[v].data(), kWidth * 16, 0);
  s->chain->CopyTarget(0, 3);
}

std::vector<DrawRecord> ChainTest::RunTraced() {
  gpu::CallTrace trace;
  // Tracing covers the chain's run alone, so uploads and copies made before do not appear. The
  // trace is a local object and must be detached before it goes out of scope.
  g_pContext->SetTrace(&trace);
  s->chain->Run(s->chain->Target(1));
  g_pContext->SetTrace(nullptr);
  return Draws(trace);
}

// Searches every view of every target; −1 means the id belongs to none of them, which includes the
// 0 of an empty slot as long as no view has that id.
int ChainTest::TargetOfRtv(uint64_t id) const {
  for (const auto& [key, t] : *s->targets)
    for (uint32_t i = 0; t && i < t->m_iCount; ++i)
      if (t->m_pRTVs[i] && t->m_pRTVs[i]->GetId() == id) return key;
  return -1;
}

int ChainTest::TargetOfSrv(uint64_t id, int* pView) const {
  for (const auto& [key, t] : *s->targets)
    for (uint32_t i = 0; t && i < t->m_iCount; ++i)
      if (t->m_pSRVs[i] && t->m_pSRVs[i]->GetId() == id) {
        // Written only on a match, so the caller's value is unchanged when −1 is returned.
        if (pView) *pView = static_cast<int>(i);
        return key;
      }
  return -1;
}

uint64_t ChainTest::PixelShaderId(int iShader) const {
  const ShaderBase* sh = g_pSM->GetShader(iShader);
  // A missing shader gives 0, the same value Draws records when no pixel shader is bound, so a
  // comparison of the two can match without any shader; check for non-zero where that matters.
  return sh && sh->m_pPS ? sh->m_pPS->GetId() : 0;
}

std::vector<float> ChainTest::Read(int iTarget, int i) const {
  std::vector<float> pixels;
  fxRenderToTexture* t = s->chain->Target(iTarget);
  // A failed readback is reported but does not stop the test, and the vector is returned as it is.
  EXPECT_EQ(g_pContext->ReadbackFloat(t->m_pTextures[i], 0, &pixels), S_OK);
  return pixels;
}

}  // namespace fx2dtest
