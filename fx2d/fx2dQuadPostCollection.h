#pragma once
// The colour collection: the last pass of the post chain, one draw of the PostProcess
// shader applying gamma, tint, invert, interlace, contrast, desaturate, complement, hue
// shift, sepia, black-and-white, greyscale, noise and pixel distortion. A member whose
// fourth component is a switch is on at 1.0 and off at 0.0.
#include <cstdint>

#include "core/sysMath.h"
#include "fx2d/fx2dQuad.h"
#include "fx2d/fxPostProcessBase.h"
#include "gfx/ShaderFamily.h"

// The shader's 208-byte block: thirteen groups of four 32-bit values.
struct fxPostCollectionBlock {
  static constexpr int kGroups = 13;
  fxParam m_values[kGroups][4] = {};
};
static_assert(sizeof(fxPostCollectionBlock) == 208);

// The operations' parameters, initialised to their defaults (every operation off, gamma
// 1.0): a default-made set is what the presets copy back every frame.
struct fxPostCollectionParams {
  D3DXVECTOR4 m_vec4PixelDistortion{1.0f, 0.01f, 0.0f, 0.0f};
  D3DXVECTOR4 m_vec4Noise{0.0f, 0.0f, 0.5f, 0.0f};
  D3DXVECTOR4 m_vec4Greyscale{0.0f, 0.0f, 0.0f, 0.0f};
  bool m_bBlackAndWhite = false;
  bool m_bSepia = false;
  D3DXVECTOR4 m_vec4HueShift{0.0f, 0.0f, 0.5f, 0.0f};
  D3DXVECTOR4 m_vec4Complement{0.5f, 0.5f, 0.5f, 0.0f};
  D3DXVECTOR4 m_vec4Desaturate{0.0f, 0.0f, 0.5f, 0.0f};
  D3DXVECTOR4 m_vec4Contrast{0.0f, 0.0f, 0.5f, 0.0f};
  D3DXVECTOR4 m_vec4Interlace{0.0f, 2.0f, 0.5f, 0.0f};
  bool m_bInvert = false;
  D3DXVECTOR4 m_vec4Tint{0.0f, 0.0f, 0.0f, 0.0f};
  float m_fGamma = 1.0f;
};

class fx2dQuadPostCollection : public fxPostProcessBase, public fx2dQuadFullscreen, public fxPostCollectionParams {
public:
  fx2dQuadPostCollection() = default;

  // Takes the PostProcess shader, then builds the quad.
  bool Create(int iQuadSize, int iDescType) override;
  // Prepare, then the block (FillBlock) and the quad's texture to the PostProcess shader.
  void RenderComposite();
  // What RenderComposite changes beyond the frame, for a frame that is not drawn: the
  // draw from the shared generator.
  void Advance();
  // The block for screen size W × H, demo time, audio peak and random value (unused
  // values stay 0).
  fxPostCollectionBlock FillBlock(int iScreenWidth, int iScreenHeight, int64_t llElapsed, float fPeak,
                                  float fRandom) const;

  ShaderPostProcess* m_pShader = nullptr;
};
