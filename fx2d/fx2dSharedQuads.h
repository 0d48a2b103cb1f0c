#pragma once
// The shared quads that several effects and scene programmes draw with: blur, bright pass,
// texture mix, vignette, kaleidoscope, plasma and design lines. Each is a full-screen quad
// plus its shader (borrowed from the shader manager) and the values its draw passes.
#include "core/sysMath.h"
#include "fx2d/fx2dQuad.h"
#include "gfx/ShaderFamily.h"

// A blur quad; the effects draw it with the blur shader (fxPostChain::Blur).
class fx2dQuadBlur : public fx2dQuadFullscreen {
public:
  // Takes the blur shader at once (null without a shader manager).
  fx2dQuadBlur();
  // Prepare, then (1/W, 1/H, selector, scale) with the screen size W × H and pTexture.
  void Draw(gpu::ShaderResourceView* pTexture, int iSelector, float fScale);

  ShaderBlur* m_pShader = nullptr;
};

// The bright pass: keeps what is brighter than the cut-off, tinted.
class fx2dQuadBrightPass : public fx2dQuadFullscreen {
public:
  // Prepare, then (luminance, middle grey, white cut-off, padding, tint) with the texture.
  void Draw();

  float m_fLuminance = 0.0f;
  float m_fMiddleGray = 0.0f;
  float m_fWhiteCutoff = 0.0f;
  D3DXVECTOR4 m_f4Tint{0.0f, 0.0f, 0.0f, 0.0f};
  ShaderBrightpass* m_pShader = nullptr;
};

// Mixes up to three textures by mode and factor.
class fx2dQuadTexMix : public fx2dQuadFullscreen {
public:
  // Prepare, then (mode, factor, W, H) and the three textures at PS t0, t1, t2.
  void Draw();

  ShaderTexmix* m_pShader = nullptr;
  int m_iMode = 0;
  float m_fFactor = 0.0f;
  gpu::ShaderResourceView* m_pTexture1 = nullptr;
  gpu::ShaderResourceView* m_pTexture2 = nullptr;
  gpu::ShaderResourceView* m_pTexture3 = nullptr;
};

// The vignette the frame lays over its output while the switch is on.
class fx2dQuadVignette : public fx2dQuadFullscreen {
public:
  // Prepare; textured 1, blend 1, flag 1; alpha blending; block (1, 1, alpha, 1) and the
  // extern texture 3 to the quad shader.
  void Draw();

  int m_iActive = 1;
  float m_fVignetteAlpha = 1.0f;
  ShaderQuad* m_pShader = nullptr;
};

// A kaleidoscope (or kaleidoscope-blobs) quad, drawn by scene programmes.
class fx2dQuadKaleidoscope : public fx2dQuadFullscreen {
public:
  fx2dQuadKaleidoscope(float f0, float f1, float f2, float f3);
  // Prepare; block (width, height, demo time, held audio value, the four floats) and the
  // quad's texture. The audio value is re-sampled from the sound's peak once at least
  // kAudioRefreshMs of demo time have passed since the last sample.
  void Draw();
  // The re-sampling of Draw alone, for a frame that is not drawn.
  void SampleAudio();

  static constexpr int64_t kAudioRefreshMs = 200;
  float m_fValues[4];
  ShaderKaleidoscope* m_pShader = nullptr;
};

// The plasma quad, drawn by a scene programme.
class fx2dQuadPlasma : public fx2dQuadFullscreen {
public:
  // Prepare; the four values of block (the first is the time in seconds) and the texture.
  void Draw(const float block[4]);

  ShaderPlasma* m_pShader = nullptr;
};

// The design-lines quad of the post chain and its line table.
class fx2dQuadDesignLines : public fx2dQuadFullscreen {
public:
  static constexpr int kTableSize = 4096;
  fx2dQuadDesignLines();
  // Row i < min(H, kTableSize) gets x = clamp(sin((t − 2500)·0.001 + i·0.001), 0, 1);
  // everything else keeps its value.
  void FillTable(int64_t llElapsed, int iScreenHeight);
  // Hands the table to the shader, Prepare, then (W, H, 1/W, 1/H) and the texture.
  void Draw();

  ShaderDesignlines* m_pShader = nullptr;
  D3DXVECTOR4 m_vec4Table[kTableSize];
};

// (1/W, 1/H) etc. of the screen: the full-size values every post pass uses.
float ScreenWidthF();
float ScreenHeightF();
