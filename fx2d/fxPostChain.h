#pragma once
// The per-frame post chain: every active effect in a fixed order, ping-ponging between two
// full-size targets, then the colour collection into the output target. Targets are looked
// up by id in the render-target map the graphics owner keeps:
//   0 scene (colour, depth, glow, motion)  1 frame output   3, 4 ping-pong
//   5/6, 7/8, 9/10 blur pairs at half, quarter, eighth size   11 blurred glow, bokeh layer
//   12 half-size bright pass   13 pseudo-lens-flare ghosts
#include <cstdint>

#include "fx2d/fxQuadManager.h"
#include "gfx/fxRenderToTexture.h"

class fxPostChain {
public:
  // Demo-time window (inclusive) in which the design lines are drawn.
  static constexpr int64_t kDesignLinesStart = 12800;
  static constexpr int64_t kDesignLinesEnd = 19300;

  // Everything is borrowed; the map and the manager must outlive the chain.
  fxPostChain(fx2dBokeh* pBokeh, fx2dAnamorphicLensFlare* pAnamorphicLensFlare, fx2dBloom* pBloom,
              fxRenderTargetMap* pTargets, fxQuadManager* pQM);

  // The target of an id, or null when the map has none (never inserts).
  fxRenderToTexture* Target(int iId) const;
  // View i of target iId, or null.
  gpu::ShaderResourceView* View(int iId, int i = 0) const;

  // The target's viewport and all its views with the shared depth view.
  void Bind(fxRenderToTexture* pTarget);
  void Bind(int iId) { Bind(Target(iId)); }
  void BindDestination() { Bind(m_pDestination); }
  // Draws target iFrom's first view into target iTo with the full-size copy quad.
  void CopyTarget(int iFrom, int iTo);
  void Swap();

  // Runs the chain over target 3 and composites into pOutput.
  void Run(fxRenderToTexture* pOutput);
  // What Run leaves for later frames, without drawing: the bokeh's planes and the
  // composite's random draw.
  void Advance();

  // Blurs the source at reduced size (1 half, 2 quarter, 3 eighth; other values are
  // clamped to that range) and leaves the result, scaled to full size, in target 11.
  // Mode 0 alternates selectors 0 and 1, mode 1 uses 0 twice, mode 2 uses 1 twice.
  void Blur(int iPasses, int iMode, float fScale, int iSize, fxRenderToTexture* pSource);

  // The steps, in chain order; each does nothing while its effect is off.
  void AntiAliasingStep();
  void RadialBlurStep();
  void DepthOfFieldStep();
  void BokehStep();
  void FollowDepthPlanes();
  void MotionBlurStep();
  void GodRayStep();
  void PseudoLensFlareStep();
  void AnamorphicLensFlareStep();
  void BloomStep();
  void DesignLinesStep(int64_t llElapsed);
  static bool DesignLinesDue(int64_t llElapsed) {
    return llElapsed >= kDesignLinesStart && llElapsed <= kDesignLinesEnd;
  }

  fx2dBokeh* m_pBokeh;
  fx2dAnamorphicLensFlare* m_pAnamorphicLensFlare;
  fx2dBloom* m_pBloom;
  fxRenderTargetMap* m_pTargets;
  fxQuadManager* m_pQM;
  fxRenderToTexture* m_pSource = nullptr;
  fxRenderToTexture* m_pDestination = nullptr;

private:
  // Bind target 12 and bright-pass pSource with the given values.
  void BrightPass(gpu::ShaderResourceView* pSource, float fLuminance, float fMiddleGray, float fWhiteCutoff,
                  const D3DXVECTOR4& f4Tint);
  // Bind the destination and mix first + second (mode 0), then swap.
  void MixIntoDestination(gpu::ShaderResourceView* pFirst, gpu::ShaderResourceView* pSecond);
  // Copy quads and the blur quad opaque before a blur sequence.
  void MakeOpaque(fx2dBase* pQuad);
  // Draw pQuad (a copy quad) with pTexture.
  void DrawCopy(fx2dQuad* pQuad, gpu::ShaderResourceView* pTexture);
};
