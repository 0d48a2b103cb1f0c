#pragma once
// Three blurs along directions: god rays (shafts from a screen position, from the scene's
// glow view), radial blur (a zoom blur of the bright parts) and motion blur (along the
// scene's motion view, scaled to the frame rate).
#include "core/sysMath.h"
#include "fx2d/fx2dQuad.h"
#include "fx2d/fxPostProcessBase.h"
#include "gfx/ShaderFamily.h"

class fx2dQuadGodRay : public fxPostProcessBase, public fx2dQuadFullscreen {
public:
  fx2dQuadGodRay() { ResetParameters(); }
  // Samples, density, weight, decay and exposure (not the switch or the position).
  void ResetParameters() override;
  bool Create(int iQuadSize, int iDescType) override;
  // Prepare; block (x, y, samples, density, weight, decay, exposure) and the texture.
  void Render() override;

  bool m_bActive = false;
  float m_f2Position[2] = {0.0f, 0.0f};
  int m_iSamples = 256;
  float m_fDensity = 0.966f;
  float m_fWeight = 0.58767f;
  float m_fDecay = 0.97815f;
  float m_fExposure = 0.92f;
  ShaderGodray* m_pShader = nullptr;
};

class fx2dQuadRadialBlur : public fxPostProcessBase, public fx2dQuadFullscreen {
public:
  fx2dQuadRadialBlur() { ResetParameters(); }
  void ResetParameters() override;
  bool Create(int iQuadSize, int iDescType) override;
  // Prepare; block (samples, length, strength) and the texture.
  void Render() override;

  bool m_bActive = false;
  int m_iSamples = 128;
  float m_fLength = 1.0f;
  float m_fStrength = 10.0f;
  float m_fLuminance = 0.08f;
  float m_fMiddleGray = 0.5f;
  float m_fWhiteCutoff = 0.8f;
  D3DXVECTOR4 m_f4Tint{1.0f, 1.0f, 1.0f, 0.0f};
  ShaderRadialblur* m_pShader = nullptr;
};

class fx2dQuadMotionBlur : public fxPostProcessBase, public fx2dQuadFullscreen {
public:
  fx2dQuadMotionBlur() { ResetParameters(); }
  void ResetParameters() override;
  bool Create(int iQuadSize, int iDescType) override;
  // Prepare; block (intensity, 1 / samples, fps / target fps); colour and motion views.
  void Render() override;
  // The block's third value for a frame rate of iFPS.
  float FrameRateScale(int iFPS) const;

  bool m_bActive = false;
  float m_fIntensity = 1.0f;
  int m_iSamples = 10;
  int m_iTargetFPS = 30;
  ShaderMotionblur* m_pShader = nullptr;
  gpu::ShaderResourceView* m_pColor = nullptr;
  gpu::ShaderResourceView* m_pMotion = nullptr;
};
