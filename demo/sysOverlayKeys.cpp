/*
 * Builds the timed alpha keys as plain lists and copies each list, in order, onto its overlay
 * quad, passing over a quad that does not exist.
 */
#include "demo/sysOverlayKeys.h"

#include "core/sysCurve.h"
#include "fx2d/fxQuadManager.h"

namespace {

constexpr int64_t kFlashMs = 500;
constexpr int64_t kStrobeMs = 200;
constexpr int64_t kStrobePeriodMs = 800;

// The end is exclusive and tested against a strobe's start only. The run from 39200 to 48800
// therefore holds 12 strobes: the last starts at 48000 and ends at 48200, and the one due at 48800
// is left out.
void AddStrobes(std::vector<sysOverlayKey>& keys, int64_t llFirst, int64_t llBefore) {
  for (int64_t t = llFirst; t < llBefore; t += kStrobePeriodMs) keys.push_back({t, t + kStrobeMs, kStrobeAlpha, 0.0f});
}

void AddKeys(fx2dQuad& quad, const std::vector<sysOverlayKey>& keys) {
  for (const sysOverlayKey& k : keys) quad.AddAlphaKey(eCurveCosine, k.llStart, k.llEnd, k.fFrom, k.fTo);
}

}  // namespace

std::vector<sysOverlayKey> RadialOverlayKeys() {
  std::vector<sysOverlayKey> keys;
  keys.push_back({0, 1000, 1.0f, 0.0f});
  for (int64_t t : {12800, 25600, 38400, 51200, 64000}) keys.push_back({t, t + kFlashMs, 1.0f, 0.0f});
  keys.push_back({70800, 71300, 1.0f, 0.0f});
  AddStrobes(keys, 25580, 38380);
  AddStrobes(keys, 39200, 48800);
  AddStrobes(keys, 52000, 64000);
  return keys;
}

std::vector<sysOverlayKey> LogoOverlayKeys() { return {{3700, 5200, 0.0f, 1.0f}, {5200, 6700, 1.0f, 0.0f}}; }

std::vector<sysOverlayKey> FadeOverlayKeys() { return {{81000, 84000, 0.0f, 1.0f}, {84000, 86000, 1.0f, 1.0f}}; }

void AddOverlayKeys(fxQuadManager& qm) {
  if (qm.m_upQuad_Radial) AddKeys(*qm.m_upQuad_Radial, RadialOverlayKeys());
  if (qm.m_upQuad_Logo) AddKeys(*qm.m_upQuad_Logo, LogoOverlayKeys());
  if (qm.m_upQuad_Overlay9) AddKeys(*qm.m_upQuad_Overlay9, FadeOverlayKeys());
}
