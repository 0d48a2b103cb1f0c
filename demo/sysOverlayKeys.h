#pragma once
// The alpha keys of the three timed overlays: the radial flashes and strobes, the logo,
// and the closing fade to black. All keys are cosine-eased and animate alpha only.
#include <cstdint>
#include <vector>

class fxQuadManager;

// One alpha key: closed window [start, end] in demo ms, alpha from → to.
struct sysOverlayKey {
  int64_t llStart;
  int64_t llEnd;
  float fFrom;
  float fTo;
};

// The strobe flash alpha (a single-precision constant).
inline constexpr float kStrobeAlpha = 0.55f;

// Keys of the radial overlay, in the order they are added: the opening flash, the
// flashes at every cut, then the three strobe runs.
std::vector<sysOverlayKey> RadialOverlayKeys();
// Keys of the logo: fade in 3700 → 5200 ms, out 5200 → 6700 ms.
std::vector<sysOverlayKey> LogoOverlayKeys();
// Keys of the black overlay: 81000 → 84000 ms to black, held until 86000 ms.
std::vector<sysOverlayKey> FadeOverlayKeys();

// Adds the three key lists to m_upQuad_Radial, m_upQuad_Logo and m_upQuad_Overlay9.
void AddOverlayKeys(fxQuadManager& qm);
