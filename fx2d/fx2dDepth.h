#pragma once
// The two lens effects that read the scene's depth: depth of field (sharp and blurred
// picture mixed by depth) and bokeh (one point sprite per screen pixel, expanded by the
// bokeh geometry stage into a shaped highlight and added up).
#include <cstdint>
#include <vector>

#include "fx2d/fx2dQuad.h"
#include "fx2d/fxDescQuad.h"
#include "fx2d/fxPostProcessBase.h"
#include "gfx/ShaderFamily.h"

class fx2dQuadDOF : public fxPostProcessBase, public fx2dQuadFullscreen {
public:
  fx2dQuadDOF() { ResetParameters(); }
  // Blur passes and size, distance, range, near and far (not the switch or extern depth).
  void ResetParameters() override;
  // Takes the dof shader, then builds the quad.
  bool Create(int iQuadSize, int iDescType) override;
  // Prepare; block (distance, range, near, far, extern depth 0/1); sharp, blurred, depth.
  void Render() override;

  bool m_bActive = false;
  int m_iBlurPasses = 4;
  int m_qsBlurTexSize = fxDescQuad::eSizeQuad_4;
  float m_fDistance = 100.0f;
  float m_fRange = 0.5f;
  float m_fNear = 0.0f;
  float m_fFar = 50.0f;
  bool m_bExternDepth = false;
  ShaderDOF* m_pShader = nullptr;
  gpu::ShaderResourceView* m_pSharp = nullptr;
  gpu::ShaderResourceView* m_pBlurred = nullptr;
  gpu::ShaderResourceView* m_pDepth = nullptr;
};

class fx2dBokeh : public fxPostProcessBase {
public:
  fx2dBokeh() { ResetParameters(); }
  ~fx2dBokeh() override;
  fx2dBokeh(const fx2dBokeh&) = delete;
  fx2dBokeh& operator=(const fx2dBokeh&) = delete;

  // Luminance, size factor and colour factor.
  void ResetParameters() override;
  // Takes the bokeh shader and builds the W × H point buffer (x outer, y inner; point
  // (x, y) at (x − W/2, y − H/2, 0)). False when the points or the buffer cannot be made.
  bool CreateBokeh();
  // Points, point list, rasterizer 0 / depth 2 / additive blend, block (W, H, 1/W, 1/H,
  // luminance, size, colour, near, far) and colour, depth and shape views.
  void Render() override;

  bool m_bActive = false;
  float m_fLuminance = 0.44f;
  float m_fSizeFactor = 32.0f;
  float m_fColorFactor = 0.01f;
  float m_fNear = 0.0f;
  float m_fFar = 0.0f;
  int m_iPointCount = 0;
  gpu::Buffer* m_pPointBuffer = nullptr;
  ShaderBokeh* m_pShader = nullptr;
  gpu::ShaderResourceView* m_pColor = nullptr;
  gpu::ShaderResourceView* m_pDepth = nullptr;
  gpu::ShaderResourceView* m_pShape = nullptr;
};

// The bokeh's point positions for a W × H screen (3 floats per point, x outer, y inner);
// empty when the array cannot be allocated.
std::vector<float> BuildBokehPoints(int iScreenWidth, int iScreenHeight);
