/*
 * Runs the post effects over the rendered scene by passing the picture back and forth between two
 * full-size targets. Each active step reads m_pSource, draws into m_pDestination and swaps them,
 * so the next step finds the latest picture in m_pSource; an inactive step leaves both alone.
 * Glow-like steps first build a layer in shared scratch targets and then mix it with the picture.
 * Those scratch targets are reused from step to step, so their contents count only within the step
 * that wrote them. Run finishes with the colour collection drawn into the caller's output.
 */
#include "fx2d/fxPostChain.h"

#include <algorithm>

#include "core/sysTimer.h"
#include "gfx/sysTM.h"
#include "platform/sysWindow.h"

namespace {

// Target ids of the chain.
enum eTarget : int {
  // These are keys into the target map. Blur also addresses 5 to 10 by number, so the radial
  // target 7 doubles as a quarter-size blur target, and 9 and 10 serve the eighth-size blur.
  eTargetScene = 0,
  eTargetPingA = 3,
  eTargetPingB = 4,
  eTargetRadial = 7,
  eTargetEighthA = 9,
  eTargetEighthB = 10,
  eTargetBlurred = 11,
  eTargetBright = 12,
  eTargetGhosts = 13,
};

// Views of the scene target.
enum eSceneView : int { eSceneColor = 0, eSceneDepth = 1, eSceneGlow = 2, eSceneMotion = 3 };

// Extern textures of the texture manager the chain reads.
enum eExternTexture : int { eExternDofRadial = 2, eExternDirtyLens = 4, eExternBokehShape = 5 };

constexpr float kAnamorphicScale = 12.0f;

// Tests only the pointer, not the view count; View is the lookup that checks the index.
gpu::ShaderResourceView* FirstView(const fxRenderToTexture* pTarget) {
  return pTarget ? pTarget->m_pSRVs[0] : nullptr;
}

gpu::ShaderResourceView* ExternTexture(int iIndex) {
  return g_pTM ? g_pTM->GetExternTexture(iIndex) : nullptr;
}

}  // namespace

// The effects and the target map may be null: their steps are skipped and lookups return null. The
// quad manager is dereferenced without a test, so it must be set, with its quads created, before
// Run or Advance.
fxPostChain::fxPostChain(fx2dBokeh* pBokeh, fx2dAnamorphicLensFlare* pAnamorphicLensFlare, fx2dBloom* pBloom,
                         fxRenderTargetMap* pTargets, fxQuadManager* pQM)
    : m_pBokeh(pBokeh),
      m_pAnamorphicLensFlare(pAnamorphicLensFlare),
      m_pBloom(pBloom),
      m_pTargets(pTargets),
      m_pQM(pQM) {}

fxRenderToTexture* fxPostChain::Target(int iId) const {
  if (!m_pTargets) return nullptr;
  // Uses find rather than the index operator, which would insert a null entry for an unknown id.
  const auto it = m_pTargets->find(iId);
  return it == m_pTargets->end() ? nullptr : it->second;
}

gpu::ShaderResourceView* fxPostChain::View(int iId, int i) const {
  const fxRenderToTexture* t = Target(iId);
  if (!t || i < 0 || static_cast<uint32_t>(i) >= t->m_iCount) return nullptr;
  return t->m_pSRVs[i];
}

void fxPostChain::Bind(fxRenderToTexture* pTarget) {
  // With a null target the binding does not change, and the next draw goes to whatever was bound
  // before.
  if (pTarget) pTarget->SetAsTarget();
}

void fxPostChain::Swap() { std::swap(m_pSource, m_pDestination); }

void fxPostChain::CopyTarget(int iFrom, int iTo) {
  Bind(iTo);
  m_pQM->m_upQuad_Copy1->m_pTexture = View(iFrom, 0);
  m_pQM->m_upQuad_Copy1->Draw();
}

// The quads are shared and keep their settings between uses, so each blur sequence resets them;
// leftover blending would mix the copy with the target's old contents.
void fxPostChain::MakeOpaque(fx2dBase* pQuad) {
  pQuad->m_bTextured = 1;
  pQuad->m_iBlend = 0;
  pQuad->m_iFlag = 0;
}

void fxPostChain::DrawCopy(fx2dQuad* pQuad, gpu::ShaderResourceView* pTexture) {
  pQuad->m_pTexture = pTexture;
  pQuad->Draw();
}

void fxPostChain::BrightPass(gpu::ShaderResourceView* pSource, float fLuminance, float fMiddleGray,
                             float fWhiteCutoff, const D3DXVECTOR4& f4Tint) {
  // The result goes to target 12, so pSource must not be a view of that target: it cannot be read
  // while it is being drawn to.
  Bind(eTargetBright);
  fx2dQuadBrightPass* bp = m_pQM->m_upQuad_BrightPass.get();
  bp->m_fLuminance = fLuminance;
  bp->m_fMiddleGray = fMiddleGray;
  bp->m_fWhiteCutoff = fWhiteCutoff;
  bp->m_f4Tint = f4Tint;
  bp->m_pTexture = pSource;
  bp->Draw();
}

void fxPostChain::MixIntoDestination(gpu::ShaderResourceView* pFirst, gpu::ShaderResourceView* pSecond) {
  BindDestination();
  fx2dQuadTexMix* mix = m_pQM->m_upQuad_TexMix.get();
  mix->m_iMode = 0;
  mix->m_fFactor = 0.0f;
  mix->m_pTexture1 = pFirst;
  mix->m_pTexture2 = pSecond;
  mix->m_pTexture3 = nullptr;
  mix->Draw();
  // The swap comes last because callers take FirstView(m_pSource) as an argument, which has to
  // mean the picture from before this step.
  Swap();
}

// --- blur -------------------------------------------------------------------------------

void fxPostChain::Blur(int iPasses, int iMode, float fScale, int iSize, fxRenderToTexture* pSource) {
  // Only the three reduced sizes have blur targets; anything else is taken as the
  // nearest of them rather than leaving target 11 stale.
  const int size = std::clamp(iSize, static_cast<int>(fxDescQuad::eSizeQuad_4),
                              static_cast<int>(fxDescQuad::eSizeQuad_64));
  fx2dQuadBlur* blur = nullptr;
  int idA = 0;
  int idB = 0;
  switch (size) {
    case fxDescQuad::eSizeQuad_4: blur = m_pQM->m_upQuad_Blur4.get(); idA = 5; idB = 6; break;
    case fxDescQuad::eSizeQuad_16: blur = m_pQM->m_upQuad_Blur16.get(); idA = 7; idB = 8; break;
    default: blur = m_pQM->m_upQuad_Blur64.get(); idA = 9; idB = 10; break;
  }
  // Selectors alternate 0, 1 in the default mode; mode 1 uses 0, 0 and mode 2 uses 1, 1, which
  // keeps both draws of a pass in one direction.
  int first = 0;
  int second = 1;
  if (iMode == 1) second = 0;
  if (iMode == 2) first = 1;

  fxRenderToTexture* a = Target(idA);
  fxRenderToTexture* b = Target(idB);
  MakeOpaque(m_pQM->m_upQuad_Copy64.get());
  MakeOpaque(m_pQM->m_upQuad_Copy1.get());
  MakeOpaque(blur);

  Bind(a);
  DrawCopy(m_pQM->m_upQuad_Copy64.get(), FirstView(pSource));
  // Each pass goes from a to b and back, so the result is in a whatever the count. With no passes
  // a still holds the plain copy, and target 11 receives the source unblurred.
  for (int i = 0; i < iPasses; ++i) {
    Bind(b);
    blur->Draw(FirstView(a), first, fScale);
    Bind(a);
    blur->Draw(FirstView(b), second, fScale);
  }
  Bind(eTargetBlurred);
  DrawCopy(m_pQM->m_upQuad_Copy1.get(), FirstView(a));
}

// --- steps ------------------------------------------------------------------------------

void fxPostChain::AntiAliasingStep() {
  fx2dQuadAntiAliasing* aa = m_pQM->m_upQuad_AntiAliasing.get();
  // When this is off, the chain starts from target 3, which must then already hold the picture.
  // When it is on, the scene's colour view is read instead and target 3 is overwritten by the next
  // active step.
  if (!aa->m_bActive) return;
  BindDestination();
  aa->m_pTexture = View(eTargetScene, eSceneColor);
  aa->Render();
  Swap();
}

void fxPostChain::RadialBlurStep() {
  fx2dQuadRadialBlur* rb = m_pQM->m_upQuad_RadialBlur.get();
  if (!rb->m_bActive) return;
  BrightPass(FirstView(m_pSource), rb->m_fLuminance, rb->m_fMiddleGray, rb->m_fWhiteCutoff, rb->m_f4Tint);
  Bind(eTargetRadial);
  rb->m_pTexture = View(eTargetBright);
  rb->Render();
  MixIntoDestination(FirstView(m_pSource), View(eTargetRadial));
}

void fxPostChain::DepthOfFieldStep() {
  fx2dQuadDOF* dof = m_pQM->m_upQuad_DOF.get();
  if (!dof->m_bActive) return;
  // Blur leaves target 11 bound, so the destination can only be bound after it. The source is not
  // swapped in between and still supplies the sharp picture.
  Blur(dof->m_iBlurPasses, 0, 1.0f, dof->m_qsBlurTexSize, m_pSource);
  dof->m_pSharp = FirstView(m_pSource);
  dof->m_pBlurred = View(eTargetBlurred);
  dof->m_pDepth = dof->m_bExternDepth ? ExternTexture(eExternDofRadial) : View(eTargetScene, eSceneDepth);
  BindDestination();
  dof->Render();
  Swap();
}

void fxPostChain::FollowDepthPlanes() {
  // The bokeh follows the depth of field's planes even while that effect is off.
  m_pBokeh->m_fNear = m_pQM->m_upQuad_DOF->m_fNear;
  m_pBokeh->m_fFar = m_pQM->m_upQuad_DOF->m_fFar;
}

void fxPostChain::BokehStep() {
  if (!m_pBokeh || !m_pBokeh->m_bActive) return;
  FollowDepthPlanes();
  fxRenderToTexture* layer = Target(eTargetBlurred);
  Bind(layer);
  // Target 11 may still hold the depth-of-field blur or an earlier frame's layer, so it is cleared
  // to zero before the bokeh is drawn into it.
  if (layer) layer->ClearTargets(false, 0.0f, 0.0f, 0.0f, 0.0f);
  m_pBokeh->m_pColor = FirstView(m_pSource);
  m_pBokeh->m_pDepth = View(eTargetScene, eSceneDepth);
  m_pBokeh->m_pShape = ExternTexture(eExternBokehShape);
  m_pBokeh->Render();
  // Layer first, picture second: the reverse of the glow steps.
  MixIntoDestination(View(eTargetBlurred), FirstView(m_pSource));
}

void fxPostChain::MotionBlurStep() {
  fx2dQuadMotionBlur* mb = m_pQM->m_upQuad_MotionBlur.get();
  if (!mb->m_bActive) return;
  BindDestination();
  mb->m_pColor = FirstView(m_pSource);
  mb->m_pMotion = View(eTargetScene, eSceneMotion);
  mb->Render();
  Swap();
}

void fxPostChain::GodRayStep() {
  fx2dQuadGodRay* gr = m_pQM->m_upQuad_GodRay.get();
  if (!gr->m_bActive) return;
  Bind(eTargetBright);
  // Starts from the scene's glow view without a bright pass, so target 12 is free to take the rays
  // themselves. As with the bokeh, the layer is the first texture of the mix.
  gr->m_pTexture = View(eTargetScene, eSceneGlow);
  gr->Render();
  MixIntoDestination(View(eTargetBright), FirstView(m_pSource));
}

void fxPostChain::PseudoLensFlareStep() {
  fx2dQuadPseudoLensFlare* pf = m_pQM->m_upQuad_PseudoLensFlare.get();
  if (!pf->m_bActive) return;
  // The layer moves from target 12 (bright parts) to 13 (ghosts), is blurred between 9 and 10, and
  // lands in 11. The bright parts come from the glow view, not from the picture the earlier steps
  // produced.
  BrightPass(View(eTargetScene, eSceneGlow), pf->m_fLuminance, pf->m_fMiddleGray, pf->m_fWhiteCutoff,
             pf->m_f4Tint);
  Bind(eTargetGhosts);
  pf->m_pTexture = View(eTargetBright);
  pf->Render();

  fx2dQuadBlur* blur = m_pQM->m_upQuad_Blur64.get();
  MakeOpaque(m_pQM->m_upQuad_Copy64.get());
  MakeOpaque(m_pQM->m_upQuad_Copy1.get());
  MakeOpaque(blur);
  Bind(eTargetEighthA);
  DrawCopy(m_pQM->m_upQuad_Copy64.get(), View(eTargetGhosts));
  for (int i = 0; i < pf->m_iBlurPasses; ++i) {
    Bind(eTargetEighthB);
    blur->Draw(View(eTargetEighthA), 0, 1.0f);
    Bind(eTargetEighthA);
    blur->Draw(View(eTargetEighthB), 1, 1.0f);
  }
  Bind(eTargetBlurred);
  DrawCopy(m_pQM->m_upQuad_Copy1.get(), View(eTargetEighthA));

  gpu::ShaderResourceView* flare = View(eTargetBlurred);
  // The dirt texture is combined in mode 1 into target 12, which is free again once the ghosts are
  // drawn. Target 11 is being read here, so the result needs another target, and flare is
  // redirected to it.
  if (pf->m_bDirt) {
    Bind(eTargetBright);
    fx2dQuadTexMix* mix = m_pQM->m_upQuad_TexMix.get();
    mix->m_iMode = 1;
    mix->m_fFactor = 0.0f;
    mix->m_pTexture1 = View(eTargetBlurred);
    mix->m_pTexture2 = ExternTexture(eExternDirtyLens);
    mix->m_pTexture3 = nullptr;
    mix->Draw();
    flare = View(eTargetBright);
  }
  MixIntoDestination(FirstView(m_pSource), flare);
}

void fxPostChain::AnamorphicLensFlareStep() {
  fx2dAnamorphicLensFlare* af = m_pAnamorphicLensFlare;
  if (!af || !af->m_bActive) return;
  BrightPass(FirstView(m_pSource), af->m_fLuminance, af->m_fMiddleGray, af->m_fWhiteCutoff, af->m_f4Tint);

  fx2dQuadBlur* blur = m_pQM->m_upQuad_Blur64.get();
  MakeOpaque(m_pQM->m_upQuad_Copy64.get());
  MakeOpaque(m_pQM->m_upQuad_Copy1.get());
  MakeOpaque(blur);
  Bind(eTargetEighthA);
  DrawCopy(m_pQM->m_upQuad_Copy64.get(), View(eTargetBright));
  // Every pass runs in the same direction with a wide scale: streaks, not a glow.
  for (int i = 0; i < af->m_iBlurPasses; ++i) {
    Bind(eTargetEighthB);
    blur->Draw(View(eTargetEighthA), 0, kAnamorphicScale);
    Bind(eTargetEighthA);
    blur->Draw(View(eTargetEighthB), 0, kAnamorphicScale);
  }
  Bind(eTargetBlurred);
  DrawCopy(m_pQM->m_upQuad_Copy1.get(), View(eTargetEighthA));
  MixIntoDestination(FirstView(m_pSource), View(eTargetBlurred));
}

void fxPostChain::BloomStep() {
  fx2dBloom* bloom = m_pBloom;
  if (!bloom || !bloom->m_bActive) return;
  BrightPass(FirstView(m_pSource), bloom->m_fLuminance, bloom->m_fMiddleGray, bloom->m_fWhiteCutoff,
             bloom->m_f4Tint);
  // Must follow the bright pass, whose target 12 is the blur's source; the blurred layer comes
  // back in target 11.
  Blur(bloom->m_iBlurPasses, 0, 1.0f, bloom->m_qsBlurTexSize, Target(eTargetBright));
  MixIntoDestination(FirstView(m_pSource), View(eTargetBlurred));
}

void fxPostChain::DesignLinesStep(int64_t llElapsed) {
  fx2dQuadDesignLines* dl = m_pQM->m_upQuad_DesignLines.get();
  BindDestination();
  dl->m_pTexture = FirstView(m_pSource);
  // The table has to be filled before Draw, which hands it to the shader; otherwise the lines
  // would lag by one use.
  dl->FillTable(llElapsed, g_iScreenHeight);
  dl->Draw();
  Swap();
}

// --- the chain --------------------------------------------------------------------------

void fxPostChain::Run(fxRenderToTexture* pOutput) {
  // The roles are reset on each run, since the number of swaps depends on which effects are
  // active. With only antialiasing and bloom on, the first writes 4, bloom reads 4 and writes 3,
  // and the composite reads 3.
  m_pSource = Target(eTargetPingA);
  m_pDestination = Target(eTargetPingB);

  AntiAliasingStep();
  RadialBlurStep();
  DepthOfFieldStep();
  BokehStep();
  MotionBlurStep();
  GodRayStep();
  PseudoLensFlareStep();
  AnamorphicLensFlareStep();
  BloomStep();

  const int64_t now = g_pTimer ? g_pTimer->m_llElapsed : 0;
  if (DesignLinesDue(now)) DesignLinesStep(now);

  Bind(pOutput);
  fx2dQuadPostCollection* pc = m_pQM->m_upQuad_PostProcess.get();
  // Read only now, after the last possible swap, so it is the newest picture whichever steps ran.
  pc->m_pTexture = FirstView(m_pSource);
  pc->RenderComposite();
}

void fxPostChain::Advance() {
  // For a frame that is not drawn, this repeats what Run would leave behind in the bokeh's planes
  // and the random sequence, without drawing. The condition matches BokehStep, so the planes
  // change on the same frames.
  if (m_pBokeh && m_pBokeh->m_bActive) FollowDepthPlanes();
  m_pQM->m_upQuad_PostProcess->Advance();
}
