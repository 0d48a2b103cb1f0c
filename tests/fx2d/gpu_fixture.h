// A small headless graphics stack for the post-chain tests: validated device, render
// states, every shader, the built-in textures (written by the test into a private content
// folder), the sixteen targets, the quad manager, the glow and bokeh effects and the chain,
// on a 160 × 80 screen where every per-cent corner lands on a whole pixel.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/sysClock.h"
#include "core/sysTimer.h"
#include "fx2d/fxPostChain.h"
#include "gfx/sysD3D11.h"

namespace fx2dtest {

constexpr int kWidth = 160;
constexpr int kHeight = 80;

// A clock that never moves; tests set the timer's fields directly.
class StillClock : public sysClockSource {
public:
  int64_t PerformanceFrequency() override { return 0; }
  int64_t PerformanceCounter() override { return 0; }
  uint32_t TickCount() override { return 0; }
};

// One draw as the context saw it: bound colour targets, PS t0…t2, VS t0…t1 and the pixel
// shader, all as object ids.
struct DrawRecord {
  std::vector<uint64_t> rtvs;
  uint64_t ps[3] = {};
  uint64_t vs[2] = {};
  uint64_t pixelShader = 0;
};

// Replays a call trace into its draws.
std::vector<DrawRecord> Draws(const gpu::CallTrace& trace);

// The graphics stack, built once for the whole test program.
struct Stack {
  std::filesystem::path dir;
  std::filesystem::path previousDir;
  StillClock clock;
  sysTimer timer{clock};
  sysD3D11 d3d;
  fxRenderTargetMap* targets = nullptr;
  fxQuadManager* qm = nullptr;
  fx2dBokeh* bokeh = nullptr;
  fx2dBloom* bloom = nullptr;
  fx2dAnamorphicLensFlare* anamorphic = nullptr;
  fxPostChain* chain = nullptr;
  std::string error;  // why the stack could not be built, empty when it was
};

// The shared stack (built on first use; torn down at exit).
Stack& GetStack();

class ChainTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Every effect off, parameters at their defaults, demo time t.
  void ResetEffects(int64_t t = 0);
  // Switches every effect of the chain on or off, leaving its parameters alone.
  void SetEveryEffect(bool bActive);
  // Fills the four scene views with the test picture and copies the colour into target 3,
  // as a scene programme does.
  void DrawScene();
  // Runs the chain into target 1 with a trace attached; returns the draws.
  std::vector<DrawRecord> RunTraced();

  // Target id of a render-target / shader-resource view id (-1 none); view index into *pView.
  int TargetOfRtv(uint64_t id) const;
  int TargetOfSrv(uint64_t id, int* pView = nullptr) const;
  // Id of the pixel shader of a shader-manager slot.
  uint64_t PixelShaderId(int iShader) const;
  // RGBA float pixels of view i of a target.
  std::vector<float> Read(int iTarget, int i = 0) const;

  Stack* s = nullptr;
};

}  // namespace fx2dtest
