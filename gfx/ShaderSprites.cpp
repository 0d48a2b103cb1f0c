// The point and instance wrappers: billboards and bokeh sprites (points expanded by a
// geometry stage) and instanced quads.
#include <algorithm>
#include <cstring>

#include "gfx/ShaderFamily.h"
#include "gfx/sysD3D11.h"

namespace {

// Maps a parameter buffer, copies iBytes of the block into it and unmaps it.
void UploadParams(ShaderBase& shader, int iIndex, const void* pSrc, size_t iBytes) {
  gpu::MappedSubresource mapped;
  shader.MapParamBuffer(iIndex, &mapped);
  // With zero bytes the copy is skipped and pSrc is not read, but the buffer is still mapped and
  // unmapped.
  if (iBytes != 0) std::memcpy(mapped.pData, pSrc, iBytes);
  g_pContext->Unmap(shader.m_pParamBuffer[iIndex], 0);
}

}  // namespace

ShaderBase* ShaderBillboard::Initialize() {
  // Appended elements follow each other directly: POSITION at byte 0, SIZE at 12, COLOR at 20, so
  // the caller's vertex stride is 36 bytes.
  const gpu::InputElementDesc elements[3] = {
      {"POSITION", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, 0, gpu::INPUT_PER_VERTEX_DATA, 0},
      {"SIZE", 0, gpu::FORMAT_R32G32_FLOAT, 0, gpu::APPEND_ALIGNED_ELEMENT, gpu::INPUT_PER_VERTEX_DATA, 0},
      {"COLOR", 0, gpu::FORMAT_R32G32B32A32_FLOAT, 0, gpu::APPEND_ALIGNED_ELEMENT, gpu::INPUT_PER_VERTEX_DATA, 0},
  };
  try {
    CompileCreateShader(eStageVertex, L"billboard_VS.hlsl");
    CompileCreateShader(eStageGeometry, L"billboard_GS.hlsl");
    CompileCreateShader(eStagePixel, L"billboard_PS.hlsl");
    // Checks the elements against the vertex blob, so it has to follow the loading of the vertex
    // stage.
    CreatePolygonLayout(elements, 3);
    CreateMatrixBuffer(&m_pMatrixBuffer, kMatrixBufferSize);
    CreateParamBuffer(0, 16);
  } catch (...) {
    // Leaves no half-built wrapper behind; the caller still receives the original exception.
    ReleaseShader();
    throw;
  }
  return this;
}

void ShaderBillboard::Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
                             uint32_t iVertexCount, const void* pParams, gpu::ShaderResourceView* pTexture) {
  SetMatrices(mWorld, mView, mProjection);
  SetMatrixBuffer_VS();
  // The geometry stage has its own constant buffer slots, so the matrices are bound there as well
  // as at the vertex stage.
  SetMatrixBuffer_GS();
  UploadParams(*this, 0, pParams, 16);
  // Slot 1, because slot 0 of this stage holds the matrices.
  g_pContext->GSSetConstantBuffers(1, 1, &m_pParamBuffer[0]);
  g_pContext->PSSetShaderResources(0, 1, &pTexture);
  SetShaders();
  EnsureSampler();
  g_pContext->PSSetSamplers(0, 1, &g_pSampler->m_pSamplerWrap);
  g_pContext->Draw(iVertexCount, 0);
}

ShaderBase* ShaderBokeh::Initialize() {
  const gpu::InputElementDesc element = {"POSITION", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, 0,
                                         gpu::INPUT_PER_VERTEX_DATA, 0};
  try {
    CompileCreateShader(eStageVertex, L"bokeh_VS.hlsl");
    CompileCreateShader(eStageGeometry, L"bokeh_GS.hlsl");
    CompileCreateShader(eStagePixel, L"bokeh_PS.hlsl");
    CreatePolygonLayout(&element, 1);
    CreateMatrixBuffer(&m_pMatrixBuffer, kMatrixBufferSize);
    // 12 values of 4 bytes, the same 48 bytes that Render uploads; change both together.
    CreateParamBuffer(0, 48);
  } catch (...) {
    ReleaseShader();
    throw;
  }
  return this;
}

// The vertex stage itself samples the colour and depth views, once per grid point. Neither may
// still be bound as a render or depth target for writing, or Direct3D 11 binds null in its place.
void ShaderBokeh::Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
                         uint32_t iVertexCount, const void* pParams, gpu::ShaderResourceView* pColor,
                         gpu::ShaderResourceView* pDepth, gpu::ShaderResourceView* pShape) {
  SetMatrices(mWorld, mView, mProjection);
  SetMatrixBuffer_VS();
  UploadParams(*this, 0, pParams, 48);
  g_pContext->VSSetConstantBuffers(1, 1, &m_pParamBuffer[0]);
  g_pContext->VSSetShaderResources(0, 1, &pColor);
  g_pContext->VSSetShaderResources(1, 1, &pDepth);
  g_pContext->PSSetShaderResources(0, 1, &pShape);
  SetShaders();
  EnsureSampler();
  // Sampler slots are separate for each stage, so the clamp sampler is bound twice.
  g_pContext->VSSetSamplers(0, 1, &g_pSampler->m_pSamplerClamp);
  g_pContext->PSSetSamplers(0, 1, &g_pSampler->m_pSamplerClamp);
  g_pContext->Draw(iVertexCount, 0);
}

// Frees the CPU-side matrices; the base destructor releases the constant buffer they are uploaded
// to.
ShaderInstanceSRT::~ShaderInstanceSRT() {
  delete[] m_pInstances;
  m_pInstances = nullptr;
}

ShaderBase* ShaderInstanceSRT::Initialize() {
  const gpu::InputElementDesc elements[2] = {
      {"POSITION", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, 0, gpu::INPUT_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 0, gpu::FORMAT_R32G32_FLOAT, 0, gpu::APPEND_ALIGNED_ELEMENT, gpu::INPUT_PER_VERTEX_DATA, 0},
  };
  try {
    CompileCreateShader(eStageVertex, L"instancesrt_VS.hlsl");
    CompileCreateShader(eStagePixel, L"instancesrt_PS.hlsl");
    // Allocated once, so a repeated Initialize keeps matrices the callers have already written. If
    // a later step throws, the array stays with the object until the destructor frees it.
    if (!m_pInstances) {
      m_pInstances = new D3DXMATRIX[kMaxInstances];
      for (uint32_t i = 0; i < kMaxInstances; ++i) D3DXMatrixIdentity(&m_pInstances[i]);
    }
    CreatePolygonLayout(elements, 2);
    CreateMatrixBuffer(&m_pMatrixBuffer, kMatrixBufferSize);
    // 1024 matrices of 64 bytes make 65536 bytes, which is 4096 float4 registers, the most a
    // Direct3D 11 shader can address in one constant buffer.
    CreateParamBuffer(0, kMaxInstances * sizeof(D3DXMATRIX));
  } catch (...) {
    ReleaseShader();
    throw;
  }
  return this;
}

void ShaderInstanceSRT::Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
                               uint32_t iVertexCountPerInstance, uint32_t iInstanceCount,
                               gpu::ShaderResourceView* pTexture) {
  // The buffer holds 1024 matrices; more instances would make the shader index past it.
  const uint32_t iInstances = std::min(iInstanceCount, kMaxInstances);
  SetMatrices(mWorld, mView, mProjection);
  SetMatrixBuffer_VS();
  // Uploads only the matrices in use: 10 instances copy 640 bytes, and the rest of the buffer is
  // undefined after the discard. Initialize must have run, since it allocates m_pInstances.
  UploadParams(*this, 0, m_pInstances, iInstances * sizeof(D3DXMATRIX));
  g_pContext->VSSetConstantBuffers(1, 1, &m_pParamBuffer[0]);
  g_pContext->PSSetShaderResources(0, 1, &pTexture);
  SetShaders();
  // Uses the clamped count, so a request for 1500 instances draws 1024, matching the matrices
  // uploaded above.
  g_pContext->DrawInstanced(iVertexCountPerInstance, iInstances, 0, 0);
}
