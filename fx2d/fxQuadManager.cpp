/*
 * Sets up the demo's quads in two stages. The constructor allocates the objects, and Create then
 * gives each one its build arguments, in some cases after fetching a shader from g_pSM by id.
 * Create runs strictly in table order and gives up at the first failure, so after a false result
 * the earlier quads are built and the later ones exist but are not. The destructor frees the quads
 * in that same order.
 */
#include "fx2d/fxQuadManager.h"

#include "gfx/sysSM.h"

namespace {

// The cast is unchecked, so T must be the class actually registered under iShader; a wrong pairing
// compiles and misbehaves at run time. Null comes back when there is no shader manager, and Create
// tests for it before building the quad.
template <class T>
T* TakeShader(int iShader) {
  return g_pSM ? static_cast<T*>(g_pSM->GetShader(iShader)) : nullptr;
}

}  // namespace

// Only allocation happens here; a quad is not ready to draw until Create has run. If one
// allocation throws, the members already made are freed automatically. The two kaleidoscopes are
// the same class and differ by their four constructor values here and by the shader id they get in
// Create.
fxQuadManager::fxQuadManager()
    : m_upQuad_Copy1(std::make_unique<fx2dQuad>()),
      m_upQuad_Blend1(std::make_unique<fx2dQuad>()),
      m_upQuad_Copy4(std::make_unique<fx2dQuad>()),
      m_upQuad_Blend4(std::make_unique<fx2dQuad>()),
      m_upQuad_Copy16(std::make_unique<fx2dQuad>()),
      m_upQuad_Blend16(std::make_unique<fx2dQuad>()),
      m_upQuad_Copy64(std::make_unique<fx2dQuad>()),
      m_upQuad_Blend64(std::make_unique<fx2dQuad>()),
      m_upQuad_CornerTL(std::make_unique<fx2dQuad>()),
      m_upQuad_CornerTR(std::make_unique<fx2dQuad>()),
      m_upQuad_CornerBR(std::make_unique<fx2dQuad>()),
      m_upQuad_CornerBL(std::make_unique<fx2dQuad>()),
      m_upQuad_Overlay9(std::make_unique<fx2dQuad>()),
      m_upQuad_Overlay10(std::make_unique<fx2dQuad>()),
      m_upQuad_Overlay11(std::make_unique<fx2dQuad>()),
      m_upQuad_Radial(std::make_unique<fx2dQuad>()),
      m_upQuad_Test(std::make_unique<fx2dQuad>()),
      m_upQuad_Noise(std::make_unique<fx2dQuad>()),
      m_upQuad_AntiAliasing(std::make_unique<fx2dQuadAntiAliasing>()),
      m_upQuad_Blur4(std::make_unique<fx2dQuadBlur>()),
      m_upQuad_Blur16(std::make_unique<fx2dQuadBlur>()),
      m_upQuad_Blur64(std::make_unique<fx2dQuadBlur>()),
      m_upQuad_BrightPass(std::make_unique<fx2dQuadBrightPass>()),
      m_upQuad_DesignLines(std::make_unique<fx2dQuadDesignLines>()),
      m_upQuad_DOF(std::make_unique<fx2dQuadDOF>()),
      m_upQuad_GodRay(std::make_unique<fx2dQuadGodRay>()),
      m_upQuad_Kaleidoscope(std::make_unique<fx2dQuadKaleidoscope>(0.0001f, 3.5f, 0.2f, 2.0f)),
      m_upQuad_KaleidoscopeBlobs(std::make_unique<fx2dQuadKaleidoscope>(0.001f, 7.0f, 0.6f, 1024.0f)),
      m_upQuad_MotionBlur(std::make_unique<fx2dQuadMotionBlur>()),
      m_upQuad_Plasma(std::make_unique<fx2dQuadPlasma>()),
      m_upQuad_PostProcess(std::make_unique<fx2dQuadPostCollection>()),
      m_upQuad_PseudoLensFlare(std::make_unique<fx2dQuadPseudoLensFlare>()),
      m_upQuad_RadialBlur(std::make_unique<fx2dQuadRadialBlur>()),
      m_upQuad_TexMix(std::make_unique<fx2dQuadTexMix>()),
      m_upQuad_Vignette(std::make_unique<fx2dQuadVignette>()),
      m_upQuad_Logo(std::make_unique<fx2dQuad>()) {}

// Left to itself, the language would destroy the members in reverse declaration order, the logo
// first. The explicit resets turn that round, so Copy1 goes first. A new member needs its own line
// here; otherwise it is freed only after everything listed.
fxQuadManager::~fxQuadManager() {
  m_upQuad_Copy1.reset();
  m_upQuad_Blend1.reset();
  m_upQuad_Copy4.reset();
  m_upQuad_Blend4.reset();
  m_upQuad_Copy16.reset();
  m_upQuad_Blend16.reset();
  m_upQuad_Copy64.reset();
  m_upQuad_Blend64.reset();
  m_upQuad_CornerTL.reset();
  m_upQuad_CornerTR.reset();
  m_upQuad_CornerBR.reset();
  m_upQuad_CornerBL.reset();
  m_upQuad_Overlay9.reset();
  m_upQuad_Overlay10.reset();
  m_upQuad_Overlay11.reset();
  m_upQuad_Radial.reset();
  m_upQuad_Test.reset();
  m_upQuad_Noise.reset();
  m_upQuad_AntiAliasing.reset();
  m_upQuad_Blur4.reset();
  m_upQuad_Blur16.reset();
  m_upQuad_Blur64.reset();
  m_upQuad_BrightPass.reset();
  m_upQuad_DesignLines.reset();
  m_upQuad_DOF.reset();
  m_upQuad_GodRay.reset();
  m_upQuad_Kaleidoscope.reset();
  m_upQuad_KaleidoscopeBlobs.reset();
  m_upQuad_MotionBlur.reset();
  m_upQuad_Plasma.reset();
  m_upQuad_PostProcess.reset();
  m_upQuad_PseudoLensFlare.reset();
  m_upQuad_RadialBlur.reset();
  m_upQuad_TexMix.reset();
  m_upQuad_Vignette.reset();
  m_upQuad_Logo.reset();
}

bool fxQuadManager::Create() {
  // 1. copy and blend quads of the four sizes
  if (!m_upQuad_Copy1->Create(7, 0)) return false;
  // The first argument is 7 for a copy quad and 8 for a blend quad. The second is the size step: 0
  // for the pair named 1, then 1, 2 and 3 for the pairs named 4, 16 and 64.
  if (!m_upQuad_Blend1->Create(8, 0)) return false;
  if (!m_upQuad_Copy4->Create(7, 1)) return false;
  if (!m_upQuad_Blend4->Create(8, 1)) return false;
  if (!m_upQuad_Copy16->Create(7, 2)) return false;
  if (!m_upQuad_Blend16->Create(8, 2)) return false;
  if (!m_upQuad_Copy64->Create(7, 3)) return false;
  if (!m_upQuad_Blend64->Create(8, 3)) return false;
  // 2. corners and overlays
  if (!m_upQuad_CornerTL->Create(15, 0)) return false;
  // The corners use consecutive first arguments, 15 to 18, going clockwise from top left; the logo
  // at the end takes 19.
  if (!m_upQuad_CornerTR->Create(16, 0)) return false;
  if (!m_upQuad_CornerBR->Create(17, 0)) return false;
  if (!m_upQuad_CornerBL->Create(18, 0)) return false;
  if (!m_upQuad_Overlay9->Create(9, 0)) return false;
  if (!m_upQuad_Overlay10->Create(10, 0)) return false;
  if (!m_upQuad_Overlay11->Create(11, 0)) return false;
  if (!m_upQuad_Radial->Create(12, 0)) return false;
  // 3. test picture and noise
  if (!m_upQuad_Test->Create(2, 0)) return false;
  if (!m_upQuad_Noise->Create(6, 0)) return false;
  // 4. anti-aliasing and the blur quads (their shader was taken at construction)
  if (!m_upQuad_AntiAliasing->Create(0, 0)) return false;
  // The qualified call runs the fullscreen base version directly, bypassing any override in the
  // blur class. The size steps match the copy quads: Blur16 passes 2, as Copy16 does.
  if (!m_upQuad_Blur4->m_pShader || !m_upQuad_Blur4->fx2dQuadFullscreen::Create(3, 1)) return false;
  if (!m_upQuad_Blur16->m_pShader || !m_upQuad_Blur16->fx2dQuadFullscreen::Create(3, 2)) return false;
  if (!m_upQuad_Blur64->m_pShader || !m_upQuad_Blur64->fx2dQuadFullscreen::Create(3, 3)) return false;
  // 5. bright pass
  m_upQuad_BrightPass->m_pShader = TakeShader<ShaderBrightpass>(eShaderBrightpass);
  // The shader has to be stored first, and the short-circuit keeps Create from being called on a
  // quad without one. The same pattern repeats for each quad that takes its shader here.
  if (!m_upQuad_BrightPass->m_pShader || !m_upQuad_BrightPass->Create(0, 1)) return false;
  // 6. design lines
  m_upQuad_DesignLines->m_pShader = TakeShader<ShaderDesignlines>(eShaderDesignlines);
  if (!m_upQuad_DesignLines->m_pShader || !m_upQuad_DesignLines->Create(0, 0)) return false;
  // 7. depth of field and god rays
  if (!m_upQuad_DOF->Create(0, 5)) return false;
  // No shader is assigned here for these two quads, so the result of their own Create is the only
  // test.
  if (!m_upQuad_GodRay->Create(0, 0)) return false;
  // 8. kaleidoscopes
  m_upQuad_Kaleidoscope->m_pShader = TakeShader<ShaderKaleidoscope>(eShaderKaleidoscope);
  if (!m_upQuad_Kaleidoscope->m_pShader || !m_upQuad_Kaleidoscope->Create(0, 2)) return false;
  m_upQuad_KaleidoscopeBlobs->m_pShader = TakeShader<ShaderKaleidoscope>(eShaderKaleidoscopeBlobs);
  // Both kaleidoscopes cast to the same shader class but ask for different ids, so the two lines
  // must not be merged into one lookup.
  if (!m_upQuad_KaleidoscopeBlobs->m_pShader || !m_upQuad_KaleidoscopeBlobs->Create(0, 2)) return false;
  // 9. motion blur and plasma
  if (!m_upQuad_MotionBlur->Create(0, 0)) return false;
  m_upQuad_Plasma->m_pShader = TakeShader<ShaderPlasma>(eShaderPlasma);
  if (!m_upQuad_Plasma->m_pShader || !m_upQuad_Plasma->Create(0, 3)) return false;
  // 10. colour collection, pseudo lens flare, radial blur
  if (!m_upQuad_PostProcess->Create(0, 0)) return false;
  if (!m_upQuad_PseudoLensFlare->Create(0, 0)) return false;
  if (!m_upQuad_RadialBlur->Create(0, 0)) return false;
  // 11. texture mix and vignette
  m_upQuad_TexMix->m_pShader = TakeShader<ShaderTexmix>(eShaderTexmix);
  if (!m_upQuad_TexMix->m_pShader || !m_upQuad_TexMix->Create(4, 0)) return false;
  m_upQuad_Vignette->m_pShader = TakeShader<ShaderQuad>(eShaderQuad);
  // The vignette draws with the general quad shader id, not one of its own.
  if (!m_upQuad_Vignette->m_pShader || !m_upQuad_Vignette->Create(0, 0)) return false;
  // 12. the logo decides the result
  return m_upQuad_Logo->Create(19, 0);
}
