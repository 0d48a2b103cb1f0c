#pragma once
// The three glow effects: bloom, the anamorphic (streak) flare and the pseudo lens flare.
// Bloom and the streaks have no quad of their own (the post chain draws them with the
// shared quads); the pseudo lens flare draws its ghosts and halos with its own shader.
#include "core/sysMath.h"
#include "fx2d/fx2dQuad.h"
#include "fx2d/fxDescQuad.h"
#include "fx2d/fxPostProcessBase.h"
#include "gfx/ShaderFamily.h"

class fx2dBloom : public fxPostProcessBase {
public:
  fx2dBloom() { ResetParameters(); }
  void ResetParameters() override;

  bool m_bActive = false;
  int m_qsBlurTexSize = fxDescQuad::eSizeQuad_64;
  int m_iBlurPasses = 32;
  float m_fLuminance = 0.08f;
  float m_fMiddleGray = 0.5f;
  float m_fWhiteCutoff = 0.8f;
  D3DXVECTOR4 m_f4Tint{1.0f, 1.0f, 1.0f, 0.0f};
};

class fx2dAnamorphicLensFlare : public fxPostProcessBase {
public:
  fx2dAnamorphicLensFlare() { ResetParameters(); }
  void ResetParameters() override;

  bool m_bActive = false;
  int m_iBlurPasses = 32;
  float m_fLuminance = 0.08f;
  float m_fMiddleGray = 0.5f;
  float m_fWhiteCutoff = 0.8f;
  D3DXVECTOR4 m_f4Tint{1.0f, 1.0f, 1.0f, 0.0f};
};

class fx2dQuadPseudoLensFlare : public fxPostProcessBase, public fx2dQuadFullscreen {
public:
  fx2dQuadPseudoLensFlare() { ResetParameters(); }
  void ResetParameters() override;
  // Takes the pseudolensflare shader, then builds the quad.
  bool Create(int iQuadSize, int iDescType) override;
  // Prepare; block (aspect = H/W × m_fAspectFactor, ghosts, halos, padding) and the texture.
  void Render() override;

  bool m_bActive = false;
  float m_fAspectFactor = 1.0f;
  bool m_bDirt = true;
  int m_iBlurPasses = 16;
  float m_fLuminance = 0.08f;
  float m_fMiddleGray = 0.5f;
  float m_fWhiteCutoff = 0.8f;
  D3DXVECTOR4 m_f4Tint{1.0f, 1.0f, 1.0f, 0.0f};
  int m_iGhosts = 4;
  bool m_bHalos = true;
  ShaderPseudoLensflare* m_pShader = nullptr;
};
