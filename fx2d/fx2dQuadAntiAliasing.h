#pragma once
// Edge anti-aliasing of the rendered scene: one full-screen pass, the first step of the
// post chain, reading the scene target's colour view.
#include "fx2d/fx2dQuad.h"
#include "fx2d/fxPostProcessBase.h"
#include "gfx/ShaderFamily.h"

class fx2dQuadAntiAliasing : public fxPostProcessBase, public fx2dQuadFullscreen {
public:
  // Takes the antialiasing shader, then builds the quad.
  bool Create(int iQuadSize, int iDescType) override;
  // Prepare; block (1/W, 1/H) of the render-state manager and the texture.
  void Render() override;

  bool m_bActive = false;
  ShaderAntialiasing* m_pShader = nullptr;
};
