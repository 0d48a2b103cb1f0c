// The whole sequence on a headless swap chain with a small content folder made by code:
// start-up in its order, a frame from every window of the timeline, the closing fade,
// the shutdown; and the start-up errors that end in a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "c4e/c4eLoader.h"
#include "content/sysArchive.h"
#include "core/sysException.h"
#include "core/sysRandom.h"
#include "demo/fx3dParticleSet.h"
#include "demo/sysFOV.h"
#include "fx2d/fx2dDepth.h"
#include "fx2d/fxQuadManager.h"
#include "demo/sysHeadless.h"
#include "demoContent.h"
#include "gfx/ShaderFamily.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysFont.h"
#include "gfx/sysRSM.h"
#include "gfx/sysSM.h"
#include "gfx/sysTM.h"
#include "platform/sysMessageBox.h"
#include "platform/sysSound.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 90;

struct Picture {
  std::vector<uint8_t> rgba;
  // Mean of the colour channels, 0 … 255.
  double Brightness() const {
    double sum = 0.0;
    for (size_t i = 0; i < rgba.size(); i += 4) sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
    return rgba.empty() ? 0.0 : sum / (3.0 * static_cast<double>(rgba.size() / 4));
  }
};

Picture ReadBack(sysHeadlessDemo& demo) {
  Picture picture;
  EXPECT_EQ(g_pContext->ReadbackRGBA8(demo.GetBackBuffer(), 0, &picture.rgba), S_OK);
  return picture;
}

// Frames are written as PNG into $VORTEX_DEMO_SHOTS when it is set, for looking at them.
void MaybeSave(const Picture& picture, int64_t t) {
  const char* dir = std::getenv("VORTEX_DEMO_SHOTS");
  if (!dir || picture.rgba.size() != static_cast<size_t>(kWidth * kHeight * 4)) return;
  const std::string path = std::string(dir) + "/frame_" + std::to_string(t) + ".png";
  std::vector<uint8_t> opaque = picture.rgba;  // the back buffer's alpha is not shown
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  stbi_write_png(path.c_str(), kWidth, kHeight, 4, opaque.data(), kWidth * 4);
}

// The projection sysFOV::Create makes: a quarter turn on the test screen.
D3DXMATRIX FovProjectionOfCreate() {
  D3DXMATRIX m;
  D3DXMatrixPerspectiveFovLH(&m, static_cast<float>(3.14159265358979323846 / 4.0),
                             static_cast<float>(kWidth) / static_cast<float>(kHeight), 1.0f, 10000.0f);
  return m;
}

// The generator's state after `draws` values from `seed`: state × 214013 + 2531011 each.
uint32_t RandStateAfter(uint32_t seed, size_t draws) {
  uint32_t state = seed;
  for (size_t i = 0; i < draws; ++i) state = state * 214013u + 2531011u;
  return state;
}

class HeadlessDemo : public demotest::HeadlessTest {};

TEST_F(HeadlessDemo, EveryWindowDrawsAndTheSequenceEndsInBlack) {
  demotest::TempWorkDir dir;
  ASSERT_TRUE(demotest::WriteDemoContent(dir.Path()));
  // The validation layer watches the whole run.
  setenv("VORTEX_GPU_VALIDATION", "1", 1);
  sysMessageBoxCapture boxes;
  sysHeadlessDemo demo;
  const bool started = demo.Initialize(kWidth, kHeight);
  unsetenv("VORTEX_GPU_VALIDATION");
  ASSERT_TRUE(started);
  EXPECT_TRUE(boxes.Calls().empty());
  sysGraphics& g = demo.m_graphics;

  // The scripted set-up: body and eyes hidden and turned into particles, the cues.
  c4eScene& alien = *g.m_pLoader->scenes[eSceneAlien];
  EXPECT_EQ(alien.GetPolyObject(L"body")->visible, 0);
  EXPECT_EQ(alien.GetPolyObject(L"eyes")->visible, 0);
  ASSERT_NE(g.m_pParticles, nullptr);
  EXPECT_FALSE(g.m_pParticles->particles.empty());
  EXPECT_EQ(g.m_pParticles->shader->m_iDrawCount, g.m_pParticles->particles.size());
  const sysCueTrack& hypercube = g.m_pLoader->scenes[eSceneHypercube]->cueTrack;
  ASSERT_EQ(hypercube.cues.size(), 2u);
  EXPECT_EQ(hypercube.cues[1].payload.Due(), 33500);
  EXPECT_EQ(hypercube.cues[1].payload.Float(kC4eCueSpeed), -1.1f);
  EXPECT_EQ(hypercube.cues[1].payload.Int(kC4eCueJumpFrame), kC4eCueNoJump);
  ASSERT_EQ(alien.cueTrack.cues.size(), 1u);
  EXPECT_EQ(alien.cueTrack.cues[0].payload.Float(kC4eCueSpeed), 1.1f);

  // The shroom pulses: 0.33 at the cut, M2 at 1.0 at 39200 ms, M1 400 ms later.
  c4eScene& shroom = *g.m_pLoader->scenes[eSceneShroom];
  auto level = [&shroom](const wchar_t* name, int64_t t) {
    for (auto& m : shroom.materials) {
      if (m->name == name) return m->curve.IsActive(t) ? m->curve.Value() : -1.0f;
    }
    return -2.0f;
  };
  EXPECT_FLOAT_EQ(level(L"mat.shrooms1", 38400), 0.33f);
  EXPECT_FLOAT_EQ(level(L"mat.shrooms2", 38400), 0.33f);
  EXPECT_FLOAT_EQ(level(L"mat.shrooms2", 39200), 1.0f);
  EXPECT_FLOAT_EQ(level(L"mat.shrooms1", 39600), 1.0f);
  EXPECT_FLOAT_EQ(level(L"mat.shrooms1", 52000), 0.33f);
  EXPECT_EQ(level(L"mat.shrooms2", 52001), -1.0f);

  // The pipeline warm-up of the start-up left no trace: nothing fired, no clock moved,
  // the first projection is the one sysFOV::Create made.
  for (const auto& scene : g.m_pLoader->scenes) {
    EXPECT_EQ(scene->time, 0u);
    for (const sysCue& cue : scene->cueTrack.cues) EXPECT_EQ(cue.fired, 0);
  }
  EXPECT_EQ(g.m_pFOV->m_fFOV, 45.0f);
  EXPECT_EQ(g.m_pFOV->m_mProjection, FovProjectionOfCreate());
  EXPECT_EQ(g.m_pQM->m_upQuad_Kaleidoscope->m_llAudioSampleTime, 0);
  EXPECT_EQ(g_pTimer->m_llElapsed, 0);
  // The generator stands where the particles left it (two draws each), so the first frame's
  // noise and shake are those of a start without the warm-up.
  EXPECT_EQ(sysRandState(), RandStateAfter(1337, 2 * g.m_pParticles->particles.size()));
  // The bokeh copies the depth of field's planes when it runs; the warm-up leaves none behind.
  EXPECT_EQ(g.m_pBokeh->m_fNear, 0.0f);
  EXPECT_EQ(g.m_pBokeh->m_fFar, 0.0f);

  // One frame in every window (and the logo, the instanced quads, the fade).
  const int64_t times[] = {500, 4500, 7000, 13000, 20000, 26000, 34000, 40000, 52000, 65000, 71000, 80000};
  for (int64_t t : times) {
    demo.DrawFrame(t, 0.5f);
    const Picture picture = ReadBack(demo);
    MaybeSave(picture, t);
    EXPECT_GT(picture.Brightness(), 2.0) << "a black frame at " << t << " ms";
  }
  EXPECT_EQ(g_pSound->m_fPeak, 0.5f);

  demo.DrawFrame(85000, 0.0f);
  EXPECT_LT(ReadBack(demo).Brightness(), 1.0) << "the closing fade is black";
  // At and after the end no programme runs; target 1 keeps the black picture.
  demo.DrawFrame(86000, 0.0f);
  EXPECT_LT(ReadBack(demo).Brightness(), 1.0);

  const std::vector<std::string> messages = g_pDevice->GetValidationMessages();
  EXPECT_TRUE(messages.empty()) << messages.size() << " validation messages, the first:\n" << messages.front();
  demo.Shutdown();
  EXPECT_EQ(g_pD3D11, nullptr);
  EXPECT_EQ(g_pSM, nullptr);
  EXPECT_EQ(g_pSound, nullptr);
}

TEST_F(HeadlessDemo, StartUpErrorsAreThrownWithTheMissingFile) {
  const struct {
    const char* omit;
    const wchar_t* expected;
  } cases[] = {
      {"blur_PS.cso", L"vortex_data/blur_PS.cso"},
      {"ufo.c4e", L"ufo.c4e"},
  };
  for (const auto& c : cases) {
    demotest::TempWorkDir dir;
    ASSERT_TRUE(demotest::WriteDemoContent(dir.Path(), c.omit));
    sysHeadlessDemo demo;
    std::wstring message;
    try {
      demo.Initialize(kWidth, kHeight);
    } catch (const sysException& e) {
      message = e.m_strMessage;
    }
    EXPECT_NE(message.find(c.expected), std::wstring::npos) << "without " << c.omit;
    demo.Shutdown();
    // Nothing of the failed start-up may outlive it (the next start-up makes a new device).
    EXPECT_EQ(g_pDevice, nullptr);
    EXPECT_EQ(g_pSampler, nullptr);
    EXPECT_EQ(g_pSM, nullptr);
    EXPECT_EQ(g_pTM, nullptr);
    EXPECT_EQ(g_pRSM, nullptr);
    EXPECT_EQ(g_pFont, nullptr);
  }
}

TEST_F(HeadlessDemo, ADeviceOfNoSizeFailsWithItsBox) {
  demotest::TempWorkDir dir;
  ASSERT_TRUE(demotest::WriteDemoContent(dir.Path()));
  sysMessageBoxCapture boxes;
  sysHeadlessDemo demo;
  EXPECT_FALSE(demo.Initialize(0, 0));
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].strText, L"m_pD3D11->Initialize");
  EXPECT_EQ(boxes.Calls()[0].strCaption, L"rock'n'error");
  demo.Shutdown();
}

// The content generator's archive, when the build has made it: every window of the
// timeline shows a picture (the real scenes, textures and post chain together).
TEST_F(HeadlessDemo, GeneratedContentShowsEveryWindow) {
  const std::filesystem::path archive = std::filesystem::path(VORTEX_BINARY_DIR) / "assets" / "demo.dat";
  if (!std::filesystem::exists(archive)) GTEST_SKIP() << "demo.dat is not built yet";
  demotest::TempWorkDir dir;
  sysArchive::Extract(archive, dir.Path());
  sysMessageBoxCapture boxes;
  sysHeadlessDemo demo;
  ASSERT_TRUE(demo.Initialize(kWidth, kHeight));
  // Frames every 40 ms just into each window, so scene clocks and cues run as they do live.
  const int64_t starts[] = {0, 3700, 6700, 12800, 19300, 25600, 33500, 38400, 51200, 64000, 70800, 80000};
  for (int64_t start : starts) {
    for (int64_t t = start; t <= start + 400; t += 40) demo.DrawFrame(t, 0.3f);
    const Picture picture = ReadBack(demo);
    MaybeSave(picture, start + 400);
    EXPECT_GT(picture.Brightness(), 2.0) << "a black frame at " << (start + 400) << " ms";
  }
  EXPECT_TRUE(boxes.Calls().empty());
  demo.Shutdown();
}

}  // namespace
