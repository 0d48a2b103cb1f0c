#pragma once
// The effect shader family: one wrapper per shader program of the demo (the scene shader
// lives with the scenes). A wrapper fixes its compiled files, input layout and constant
// buffer sizes, and its Render copies the caller's parameter block into those buffers,
// binds buffers, views and sampler at the fixed slots and issues the draw. The caller
// has bound geometry, topology, targets and render states before.
//
// Parameter blocks are arrays of 32-bit values (floats unless a wrapper says otherwise);
// each Render reads exactly the number of values its comment names. Every Map failure
// throws sysException.
#include <cstdint>

#include "core/sysMath.h"
#include "gfx/ShaderBase.h"
#include "gpu/gpu.h"

// A full-screen wrapper over the 2D vertex: VS + PS, matrix buffer at VS b0, parameter
// buffer 0 at PS b0, views at PS t0…, the clamp sampler at PS s0, DrawIndexed.
class ShaderFullscreenBase : public ShaderBase {
public:
  // Loads both stages, the 2D layout, the matrix buffer and parameter buffer 0. On failure
  // everything made so far is released and the exception continues. Returns this.
  ShaderBase* Initialize();

protected:
  ShaderFullscreenBase(const wchar_t* szVS, const wchar_t* szPS, uint32_t iParamSize);
  // Writes the parameter block into the mapped parameter buffer 0 (default: the whole
  // buffer, value by value).
  virtual void WriteParams(uint8_t* pDst, const uint8_t* pSrc) const;
  // Matrices, parameters, the iViews views at PS t0… (one call each), shaders, sampler,
  // DrawIndexed(iIndexCount, 0, 0).
  void RenderViews(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
                   uint32_t iIndexCount, const void* pParams, gpu::ShaderResourceView* const* ppViews,
                   uint32_t iViews);
  // Extra parameter buffers of a subclass are bound here (after buffer 0).
  virtual void BindExtraParams(const void* pParams);

  const wchar_t* m_szVS;
  const wchar_t* m_szPS;
  uint32_t m_iParamSize;
  uint32_t m_iParamSize1 = 0;  // parameter buffer 1, when the wrapper has one
};

// Full-screen wrappers with one texture (PS t0).
class ShaderFullscreen1 : public ShaderFullscreenBase {
public:
  // pParams: as many 32-bit values as the wrapper's comment says.
  void Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
              uint32_t iIndexCount, const void* pParams, gpu::ShaderResourceView* pTexture);

protected:
  using ShaderFullscreenBase::ShaderFullscreenBase;
};

// 0: edge anti-aliasing. Block: 2 values (pixel width, pixel height); the buffer gets
// them followed by two zeros.
class ShaderAntialiasing : public ShaderFullscreen1 {
public:
  ShaderAntialiasing();

protected:
  void WriteParams(uint8_t* pDst, const uint8_t* pSrc) const override;
};

// 2: separable blur. Block: 4 values (1/W, 1/H, pass selector as int, scale).
class ShaderBlur : public ShaderFullscreen1 {
public:
  ShaderBlur();
};

// 4: bright pass. Block: 8 values (luminance, middle grey, white cut-off, unused, tint
// x, y, z, w); the unused value is not written.
class ShaderBrightpass : public ShaderFullscreen1 {
public:
  ShaderBrightpass();

protected:
  void WriteParams(uint8_t* pDst, const uint8_t* pSrc) const override;
};

// 8: god rays. Block: 8 values.
class ShaderGodray : public ShaderFullscreen1 {
public:
  ShaderGodray();
};

// 10 and 11: kaleidoscope and kaleidoscope blobs. Block: 8 values.
class ShaderKaleidoscope : public ShaderFullscreen1 {
public:
  ShaderKaleidoscope();

protected:
  ShaderKaleidoscope(const wchar_t* szVS, const wchar_t* szPS);
};
class ShaderKaleidoscopeBlobs : public ShaderKaleidoscope {
public:
  ShaderKaleidoscopeBlobs();
};

// 14: plasma. Block: 4 values (the first is time in seconds).
class ShaderPlasma : public ShaderFullscreen1 {
public:
  ShaderPlasma();
};

// 15: the colour collection. Block: 52 values (208 bytes).
class ShaderPostProcess : public ShaderFullscreen1 {
public:
  ShaderPostProcess();
};

// 16: pseudo lens flare. Block: 4 values (float, int, flag, float); the flag is written
// as 0 or 1.
class ShaderPseudoLensflare : public ShaderFullscreen1 {
public:
  ShaderPseudoLensflare();

protected:
  void WriteParams(uint8_t* pDst, const uint8_t* pSrc) const override;
};

// 17: textured quad. Block: 4 values (textured flag as int, blend index as int, alpha,
// flag as int).
class ShaderQuad : public ShaderFullscreen1 {
public:
  ShaderQuad();
};

// 18: radial blur. Block: 4 values.
class ShaderRadialblur : public ShaderFullscreen1 {
public:
  ShaderRadialblur();
};

// 6: design lines. Block: 4 values (W, H, 1/W, 1/H) into buffer 0 at PS b0; buffer 1 at
// PS b1 gets the first ceil(min(H, 4096)) entries of the point table.
class ShaderDesignlines : public ShaderFullscreen1 {
public:
  static constexpr uint32_t kPointCount = 4096;
  ShaderDesignlines();
  ~ShaderDesignlines() override;
  // Allocates and zeroes the point table, then loads as the family does (with the 65536
  // byte buffer 1).
  ShaderBase* Initialize();
  // Copies a whole table of kPointCount float4 entries.
  void SetPoints(const D3DXVECTOR4* pTable);

  D3DXVECTOR4* m_pPoints = nullptr;

protected:
  void BindExtraParams(const void* pParams) override;
};

// 7: depth of field. Block: 8 values; views: sharp, blurred, depth at PS t0, t1, t2.
class ShaderDOF : public ShaderFullscreenBase {
public:
  ShaderDOF();
  void Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
              uint32_t iIndexCount, const void* pParams, gpu::ShaderResourceView* pSharp,
              gpu::ShaderResourceView* pBlurred, gpu::ShaderResourceView* pDepth);
};

// 12: motion blur. Block: 3 values (the fourth of the buffer is not written); views:
// colour, motion at PS t0, t1.
class ShaderMotionblur : public ShaderFullscreenBase {
public:
  ShaderMotionblur();
  void Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
              uint32_t iIndexCount, const void* pParams, gpu::ShaderResourceView* pColor,
              gpu::ShaderResourceView* pMotion);

protected:
  void WriteParams(uint8_t* pDst, const uint8_t* pSrc) const override;
};

// 20: texture mix. Block: 4 values (mode as int, factor, W, H); views at PS t0, t1, t2.
class ShaderTexmix : public ShaderFullscreenBase {
public:
  ShaderTexmix();
  void Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
              uint32_t iIndexCount, const void* pParams, gpu::ShaderResourceView* pT0,
              gpu::ShaderResourceView* pT1, gpu::ShaderResourceView* pT2);
};

// 1: camera-facing billboards from points (VS, GS, PS). Vertex: POSITION float3, SIZE
// float2, COLOR float4. Block: 4 values into GS b1; matrices at VS b0 and GS b0; the view
// at PS t0 with the wrap sampler; Draw(iVertexCount, 0) over a point list.
class ShaderBillboard : public ShaderBase {
public:
  ShaderBase* Initialize();
  void Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
              uint32_t iVertexCount, const void* pParams, gpu::ShaderResourceView* pTexture);
};

// 3: bokeh sprites from a grid of points (VS, GS, PS). Vertex: POSITION float3. Block: 12
// values into VS b1; colour and depth views at VS t0, t1 with the clamp sampler at VS s0;
// the shape view at PS t0 with the clamp sampler at PS s0; Draw(iVertexCount, 0).
class ShaderBokeh : public ShaderBase {
public:
  ShaderBase* Initialize();
  void Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
              uint32_t iVertexCount, const void* pParams, gpu::ShaderResourceView* pColor,
              gpu::ShaderResourceView* pDepth, gpu::ShaderResourceView* pShape);
};

// 9: instanced quads. Vertex: POSITION float3, TEXCOORD float2. The first iInstanceCount
// (at most 1024) matrices of m_pInstances go to VS b1 unchanged; the view to PS t0 (no
// sampler is set: the one left bound is used); DrawInstanced of at most 1024 instances.
class ShaderInstanceSRT : public ShaderBase {
public:
  static constexpr uint32_t kMaxInstances = 1024;
  ~ShaderInstanceSRT() override;
  ShaderBase* Initialize();
  void Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
              uint32_t iVertexCountPerInstance, uint32_t iInstanceCount, gpu::ShaderResourceView* pTexture);

  // kMaxInstances matrices, identity at creation; callers write each instance's matrix as
  // they build it (row-major, untransposed: scale x rotation x translation), applied before
  // the world matrix of Render.
  D3DXMATRIX* m_pInstances = nullptr;
};

// 13: particles moved by a compute pass and drawn as points through a geometry stage.
class ShaderParticleCurl : public ShaderBase {
public:
  // Block A: count n (unsigned), three unused values, 8 float4, 8 float4; the first n
  // (at most 8) entries of both arrays are copied.
  struct BlockA {
    uint32_t iCount;
    uint32_t iUnused[3];
    D3DXVECTOR4 vec4First[8];
    D3DXVECTOR4 vec4Second[8];
  };
  static_assert(sizeof(BlockA) == 272);

  ShaderBase* Initialize();
  // Matrices at VS b0 and GS b0, thread buffer at CS b0; block A into VS b1; block B (4
  // floats, its fourth overwritten with the demo time in ms) into GS b1; (time, delta,
  // cycle time, cycle period) into CS b1; dispatch over the particle buffer, then draw
  // m_iDrawCount points reading it at VS t0, with pTexture at PS t0. The cycle time grows
  // by the frame delta and restarts at 0 once it reaches the period.
  void Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
              const BlockA& blockA, float* pBlockB, gpu::ShaderResourceView* pTexture);
  // Render's cycle-time step for a frame that is not drawn. Nothing else needs keeping:
  // the compute pass derives every particle from its origin and the cycle time alone.
  void Advance();

  uint32_t m_iDrawCount = 0;
  float m_fCycleTime = 0.0f;
  float m_fCyclePeriod = 0.0f;
};
