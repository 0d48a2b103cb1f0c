// The full-screen wrappers: 2D vertex, matrices at VS b0, parameters at PS b0, textures
// from PS t0 on, the clamp sampler, DrawIndexed.
#include <algorithm>
#include <cstring>

#include "gfx/ShaderFamily.h"
#include "gfx/sysD3D11.h"

namespace {

// iFirst and iCount count 32-bit values, not bytes, and one offset serves both sides, so a copied
// value keeps its position in the block. CopyValues(pDst, pSrc, 4, 4) copies bytes 16 to 31 and
// touches nothing else.
void CopyValues(uint8_t* pDst, const uint8_t* pSrc, uint32_t iFirst, uint32_t iCount) {
  std::memcpy(pDst + 4 * iFirst, pSrc + 4 * iFirst, 4 * iCount);
}

}  // namespace

// Keeps the two name pointers without copying the text, so the strings must outlive the wrapper;
// the wrappers below pass literals. iParamSize is in bytes and a multiple of 16, as Direct3D 11
// requires of a constant buffer.
ShaderFullscreenBase::ShaderFullscreenBase(const wchar_t* szVS, const wchar_t* szPS, uint32_t iParamSize)
    : m_szVS(szVS), m_szPS(szPS), m_iParamSize(iParamSize) {}

ShaderBase* ShaderFullscreenBase::Initialize() {
  try {
    CompileCreateShader(eStageVertex, m_szVS);
    CompileCreateShader(eStagePixel, m_szPS);
    // Needs the vertex blob, so the vertex stage has to be loaded before this call.
    CreatePolygonLayout_2d();
    CreateMatrixBuffer(&m_pMatrixBuffer, kMatrixBufferSize);
    CreateParamBuffer(0, m_iParamSize);
    // The size stays 0 unless a subclass constructor sets it, as ShaderDesignlines does; other
    // wrappers get no buffer 1.
    if (m_iParamSize1 != 0) CreateParamBuffer(1, m_iParamSize1);
  } catch (...) {
    // Drops the stages and buffers made before the failure, then rethrows the original exception
    // unchanged.
    ReleaseShader();
    throw;
  }
  return this;
}

// Reads m_iParamSize bytes from the caller's block, so the block must be at least that long, for
// example 52 values for the 208 bytes of ShaderPostProcess. Wrappers whose block is shorter than
// the buffer, or differs from it in content, override this.
void ShaderFullscreenBase::WriteParams(uint8_t* pDst, const uint8_t* pSrc) const {
  std::memcpy(pDst, pSrc, m_iParamSize);
}

void ShaderFullscreenBase::BindExtraParams(const void*) {}

void ShaderFullscreenBase::RenderViews(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView,
                                       const D3DXMATRIX& mProjection, uint32_t iIndexCount, const void* pParams,
                                       gpu::ShaderResourceView* const* ppViews, uint32_t iViews) {
  // Must come before the upload, which sends the m_mMatrices filled here.
  SetMatrices(mWorld, mView, mProjection);
  SetMatrixBuffer_VS();

  gpu::MappedSubresource mapped;
  // Write-discard gives memory with undefined contents, not last frame's values, so WriteParams
  // has to write every value the pixel stage reads.
  MapParamBuffer(0, &mapped);
  WriteParams(static_cast<uint8_t*>(mapped.pData), static_cast<const uint8_t*>(pParams));
  g_pContext->Unmap(m_pParamBuffer[0], 0);
  g_pContext->PSSetConstantBuffers(0, 1, &m_pParamBuffer[0]);
  // Gets the same caller block as WriteParams, after buffer 0 has been unmapped and bound, so an
  // override can map a second buffer and derive its contents from the block.
  BindExtraParams(pParams);

  for (uint32_t i = 0; i < iViews; ++i) g_pContext->PSSetShaderResources(i, 1, &ppViews[i]);

  SetShaders();
  // Has to run before the next line, which dereferences g_pSampler.
  EnsureSampler();
  g_pContext->PSSetSamplers(0, 1, &g_pSampler->m_pSamplerClamp);
  g_pContext->DrawIndexed(iIndexCount, 0, 0);
}

void ShaderFullscreen1::Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
                               uint32_t iIndexCount, const void* pParams, gpu::ShaderResourceView* pTexture) {
  // The address of the by-value parameter serves as a one-entry view array; it is only used during
  // this call.
  RenderViews(mWorld, mView, mProjection, iIndexCount, pParams, &pTexture, 1);
}

ShaderAntialiasing::ShaderAntialiasing()
    : ShaderFullscreen1(L"antialiasing_VS.hlsl", L"antialiasing_PS.hlsl", 16) {}

// The caller's block has 2 values but the buffer holds 4, so the default copy would read 8 bytes
// past the block. The zeros fill bytes 8 to 15, which would otherwise be undefined after the
// discard.
void ShaderAntialiasing::WriteParams(uint8_t* pDst, const uint8_t* pSrc) const {
  const float zeros[2] = {0.0f, 0.0f};
  CopyValues(pDst, pSrc, 0, 2);
  std::memcpy(pDst + 8, zeros, sizeof(zeros));
}

ShaderBlur::ShaderBlur() : ShaderFullscreen1(L"blur_VS.hlsl", L"blur_PS.hlsl", 16) {}

ShaderBrightpass::ShaderBrightpass() : ShaderFullscreen1(L"brightpass_VS.hlsl", L"brightpass_PS.hlsl", 32) {}

void ShaderBrightpass::WriteParams(uint8_t* pDst, const uint8_t* pSrc) const {
  // Copies bytes 0 to 11, then 16 to 31. Bytes 12 to 15 stay unwritten, and the tint keeps its
  // place at the next 16-byte boundary.
  CopyValues(pDst, pSrc, 0, 3);
  CopyValues(pDst, pSrc, 4, 4);
}

ShaderGodray::ShaderGodray() : ShaderFullscreen1(L"godray_VS.hlsl", L"godray_PS.hlsl", 32) {}

ShaderKaleidoscope::ShaderKaleidoscope() : ShaderKaleidoscope(L"kaleidoscope_VS.hlsl", L"kaleidoscope_PS.hlsl") {}

ShaderKaleidoscope::ShaderKaleidoscope(const wchar_t* szVS, const wchar_t* szPS) : ShaderFullscreen1(szVS, szPS, 32) {}

ShaderKaleidoscopeBlobs::ShaderKaleidoscopeBlobs()
    : ShaderKaleidoscope(L"kaleidoscopeblobs_VS.hlsl", L"kaleidoscopeblobs_PS.hlsl") {}

ShaderPlasma::ShaderPlasma() : ShaderFullscreen1(L"plasma_VS.hlsl", L"plasma_PS.hlsl", 16) {}

ShaderPostProcess::ShaderPostProcess() : ShaderFullscreen1(L"PostProcess_VS.hlsl", L"PostProcess_PS.hlsl", 208) {}

ShaderPseudoLensflare::ShaderPseudoLensflare()
    : ShaderFullscreen1(L"pseudolensflare_VS.hlsl", L"pseudolensflare_PS.hlsl", 16) {}

void ShaderPseudoLensflare::WriteParams(uint8_t* pDst, const uint8_t* pSrc) const {
  // The flag is read as raw bits through memcpy, which needs no alignment of pSrc. Any nonzero
  // pattern becomes 1, so 255 arrives as 1; the values before and after it are copied unchanged.
  uint32_t iFlag = 0;
  std::memcpy(&iFlag, pSrc + 8, 4);
  iFlag = iFlag != 0 ? 1u : 0u;
  CopyValues(pDst, pSrc, 0, 2);
  std::memcpy(pDst + 8, &iFlag, 4);
  CopyValues(pDst, pSrc, 3, 1);
}

ShaderQuad::ShaderQuad() : ShaderFullscreen1(L"quad_VS.hlsl", L"quad_PS.hlsl", 16) {}

ShaderRadialblur::ShaderRadialblur() : ShaderFullscreen1(L"radialblur_VS.hlsl", L"radialblur_PS.hlsl", 16) {}

ShaderDesignlines::ShaderDesignlines() : ShaderFullscreen1(L"designlines_VS.hlsl", L"designlines_PS.hlsl", 16) {
  // 4096 entries of 16 bytes give 65536 bytes. Setting the size in the constructor makes the base
  // Initialize create buffer 1, which BindExtraParams maps on each draw.
  m_iParamSize1 = kPointCount * sizeof(D3DXVECTOR4);
}

// Frees only the CPU-side point table; the device objects are released by the ShaderBase
// destructor.
ShaderDesignlines::~ShaderDesignlines() {
  delete[] m_pPoints;
  m_pPoints = nullptr;
}

// The base Initialize is not virtual, so call this one through the ShaderDesignlines type to get
// the table allocated. A table already filled by SetPoints is kept.
ShaderBase* ShaderDesignlines::Initialize() {
  if (!m_pPoints) m_pPoints = new D3DXVECTOR4[kPointCount]();
  return ShaderFullscreenBase::Initialize();
}

// Copies all 65536 bytes, so pTable must hold kPointCount entries even if fewer are drawn. May be
// called before Initialize, since it allocates the table itself.
void ShaderDesignlines::SetPoints(const D3DXVECTOR4* pTable) {
  if (!m_pPoints) m_pPoints = new D3DXVECTOR4[kPointCount]();
  std::memcpy(m_pPoints, pTable, kPointCount * sizeof(D3DXVECTOR4));
}

void ShaderDesignlines::BindExtraParams(const void* pParams) {
  float fCount = 0.0f;
  // Byte offset 4 is the second value of the block, the height H, which decides how many points
  // are uploaded.
  std::memcpy(&fCount, static_cast<const uint8_t*>(pParams) + 4, 4);
  gpu::MappedSubresource mapped;
  MapParamBuffer(1, &mapped);
  // A zero, negative or NaN height fails this test and copies nothing, yet the buffer is still
  // unmapped and bound below. A height of 720.5 copies 721 entries (11536 bytes); 5000 stops at
  // 4096.
  if (fCount > 0.0f && m_pPoints) {
    // Entries while i < n (compared as floats), so ceil(n) of them, never past the table.
    uint32_t iCount = 0;
    while (iCount < kPointCount && static_cast<float>(iCount) < fCount) ++iCount;
    std::memcpy(mapped.pData, m_pPoints, iCount * sizeof(D3DXVECTOR4));
  }
  g_pContext->Unmap(m_pParamBuffer[1], 0);
  g_pContext->PSSetConstantBuffers(1, 1, &m_pParamBuffer[1]);
}

ShaderDOF::ShaderDOF() : ShaderFullscreenBase(L"dof_VS.hlsl", L"dof_PS.hlsl", 32) {}

void ShaderDOF::Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
                       uint32_t iIndexCount, const void* pParams, gpu::ShaderResourceView* pSharp,
                       gpu::ShaderResourceView* pBlurred, gpu::ShaderResourceView* pDepth) {
  // The array index becomes the pixel shader slot, so this order must match the registers the
  // shader declares.
  gpu::ShaderResourceView* const views[3] = {pSharp, pBlurred, pDepth};
  RenderViews(mWorld, mView, mProjection, iIndexCount, pParams, views, 3);
}

ShaderMotionblur::ShaderMotionblur() : ShaderFullscreenBase(L"motionblur_VS.hlsl", L"motionblur_PS.hlsl", 16) {}

// Stops after 12 bytes because the caller's block has only three values; the default copy would
// read a fourth past its end.
void ShaderMotionblur::WriteParams(uint8_t* pDst, const uint8_t* pSrc) const { CopyValues(pDst, pSrc, 0, 3); }

void ShaderMotionblur::Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
                              uint32_t iIndexCount, const void* pParams, gpu::ShaderResourceView* pColor,
                              gpu::ShaderResourceView* pMotion) {
  gpu::ShaderResourceView* const views[2] = {pColor, pMotion};
  RenderViews(mWorld, mView, mProjection, iIndexCount, pParams, views, 2);
}

ShaderTexmix::ShaderTexmix() : ShaderFullscreenBase(L"texmix_VS.hlsl", L"texmix_PS.hlsl", 16) {}

void ShaderTexmix::Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
                          uint32_t iIndexCount, const void* pParams, gpu::ShaderResourceView* pT0,
                          gpu::ShaderResourceView* pT1, gpu::ShaderResourceView* pT2) {
  gpu::ShaderResourceView* const views[3] = {pT0, pT1, pT2};
  RenderViews(mWorld, mView, mProjection, iIndexCount, pParams, views, 3);
}
