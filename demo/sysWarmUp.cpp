// Pipeline warm-up at the end of loading: one frame of every window is rendered (never
// presented) so that each pipeline the sequence uses is built before demo time 0, and no
// frame at a cut stalls on a pipeline build. Everything a frame changes that later frames
// do not simply overwrite is saved first and put back afterwards, so the run starts
// exactly as it would without the warm-up. That includes the shared random generator: the
// colour collection draws from it every frame and shaking scenes on every update.
#include <algorithm>
#include <chrono>
#include <vector>

#include "c4e/c4eLoader.h"
#include "core/sysRandom.h"
#include "core/sysTimer.h"
#include "demo/sysFOV.h"
#include "demo/sysGraphics.h"
#include "fx2d/fx2dDepth.h"
#include "fx2d/fx2dDirectional.h"
#include "fx2d/fxQuadManager.h"
#include "gfx/sysD3D11.h"

namespace {

// Demo times of the warm-up frames: one per window, chosen so that the optional passes
// (instanced quads and logo, design lines, flashes, closing fade) are drawn as well.
constexpr int64_t kWarmUpTimes[] = {6700, 12800, 25600, 38400, 51200, 64000, 70800, 82000};

// What a frame changes in a scene beyond what the next update recomputes.
struct SceneState {
  uint64_t time;
  float speed;
  int32_t currentCamera;
  float roll;
  D3DXVECTOR3 shake;
  D3DXMATRIX view;
  std::vector<uint8_t> cueFired;
  int32_t firedIndex;
  std::vector<float> levels;  // material levels keep their value outside their curves
};

SceneState SaveScene(const c4eScene& scene) {
  SceneState s{scene.time, scene.speed, scene.currentCamera, scene.roll, scene.shake, scene.view, {},
               scene.cueTrack.firedIndex, {}};
  for (const sysCue& cue : scene.cueTrack.cues) s.cueFired.push_back(cue.fired);
  for (const auto& material : scene.materials) s.levels.push_back(material->block1.level);
  return s;
}

void RestoreScene(c4eScene& scene, const SceneState& s) {
  scene.time = s.time;
  scene.speed = s.speed;
  scene.currentCamera = s.currentCamera;
  scene.roll = s.roll;
  scene.shake = s.shake;
  scene.view = s.view;
  for (size_t i = 0; i < scene.cueTrack.cues.size() && i < s.cueFired.size(); ++i) {
    scene.cueTrack.cues[i].fired = s.cueFired[i];
  }
  scene.cueTrack.firedIndex = s.firedIndex;
  for (size_t i = 0; i < scene.materials.size() && i < s.levels.size(); ++i) {
    scene.materials[i]->block1.level = s.levels[i];
  }
  for (auto& object : scene.polyobjects) object->hasPrevious = false;
}

// Effect values that only some windows write: the god rays' position and parameters (the
// sun window) and the depth-of-field planes the bokeh took at its last run.
struct EffectState {
  float godRayPosition[2];
  int godRaySamples;
  float godRayDensity, godRayWeight, godRayDecay, godRayExposure;
  float bokehNear, bokehFar;
};

EffectState SaveEffects(const fx2dQuadGodRay& godRay, const fx2dBokeh& bokeh) {
  return {{godRay.m_f2Position[0], godRay.m_f2Position[1]},
          godRay.m_iSamples,
          godRay.m_fDensity,
          godRay.m_fWeight,
          godRay.m_fDecay,
          godRay.m_fExposure,
          bokeh.m_fNear,
          bokeh.m_fFar};
}

void RestoreEffects(fx2dQuadGodRay& godRay, fx2dBokeh& bokeh, const EffectState& s) {
  godRay.m_f2Position[0] = s.godRayPosition[0];
  godRay.m_f2Position[1] = s.godRayPosition[1];
  godRay.m_iSamples = s.godRaySamples;
  godRay.m_fDensity = s.godRayDensity;
  godRay.m_fWeight = s.godRayWeight;
  godRay.m_fDecay = s.godRayDecay;
  godRay.m_fExposure = s.godRayExposure;
  bokeh.m_fNear = s.bokehNear;
  bokeh.m_fFar = s.bokehFar;
}

}  // namespace

void sysGraphics::WarmUpPipelines() { RenderWarmUpFrames(1, nullptr); }

std::vector<double> sysGraphics::WarmUpFrameMilliseconds(int iRounds) {
  constexpr size_t kFrames = std::size(kWarmUpTimes);
  std::vector<double> times;
  RenderWarmUpFrames(iRounds, &times);
  if (iRounds < 1 || times.size() != kFrames * static_cast<size_t>(iRounds)) return {};
  // The fastest of the rounds: another process on the machine only ever adds time.
  std::vector<double> fastest(times.begin(), times.begin() + kFrames);
  for (size_t i = kFrames; i < times.size(); ++i) fastest[i % kFrames] = std::min(fastest[i % kFrames], times[i]);
  return fastest;
}

void sysGraphics::RenderWarmUpFrames(int iRounds, std::vector<double>* pTimes) {
  if (!g_pTimer || !m_pLoader || !m_pQM || !m_pFOV || !m_pBokeh) return;

  const uint32_t uRandState = sysRandState();
  const int64_t llElapsed = g_pTimer->m_llElapsed;
  const int64_t llDelta = g_pTimer->m_llDelta;
  std::vector<SceneState> scenes;
  for (const auto& scene : m_pLoader->scenes) scenes.push_back(SaveScene(*scene));
  const float fFOV = m_pFOV->m_fFOV;
  const D3DXMATRIX mProjection = m_pFOV->m_mProjection;
  fx2dQuadKaleidoscope* kaleidoscopes[2] = {m_pQM->m_upQuad_Kaleidoscope.get(), m_pQM->m_upQuad_KaleidoscopeBlobs.get()};
  float audioValues[2] = {};
  int64_t audioTimes[2] = {};
  for (int i = 0; i < 2; ++i) {
    audioValues[i] = kaleidoscopes[i]->m_fAudioValue;
    audioTimes[i] = kaleidoscopes[i]->m_llAudioSampleTime;
  }
  fx2dQuad* overlays[3] = {m_pQM->m_upQuad_Radial.get(), m_pQM->m_upQuad_Logo.get(), m_pQM->m_upQuad_Overlay9.get()};
  float overlayAlphas[3] = {};
  for (int i = 0; i < 3; ++i) overlayAlphas[i] = overlays[i]->m_fAlpha;
  const EffectState effects = SaveEffects(*m_pQM->m_upQuad_GodRay, *m_pBokeh);

  // No time passes during the warm-up: scene clocks and particles stand still.
  g_pTimer->m_llDelta = 0;
  for (int round = 0; round < iRounds; ++round) {
    for (int64_t t : kWarmUpTimes) {
      g_pTimer->m_llElapsed = t;
      const auto start = std::chrono::steady_clock::now();
      Render();
      // Submitted frame by frame and finished here, so that none of this work is left for
      // the first real frame.
      g_pContext->Flush();
      if (pTimes) {
        g_pDevice->WaitIdle();
        pTimes->push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
    }
  }
  g_pDevice->WaitIdle();

  sysSrand(uRandState);
  g_pTimer->m_llElapsed = llElapsed;
  g_pTimer->m_llDelta = llDelta;
  for (size_t i = 0; i < scenes.size(); ++i) RestoreScene(*m_pLoader->scenes[i], scenes[i]);
  m_pFOV->m_fFOV = fFOV;
  m_pFOV->m_mProjection = mProjection;
  for (int i = 0; i < 2; ++i) {
    kaleidoscopes[i]->m_fAudioValue = audioValues[i];
    kaleidoscopes[i]->m_llAudioSampleTime = audioTimes[i];
  }
  for (int i = 0; i < 3; ++i) overlays[i]->m_fAlpha = overlayAlphas[i];
  RestoreEffects(*m_pQM->m_upQuad_GodRay, *m_pBokeh, effects);
}
