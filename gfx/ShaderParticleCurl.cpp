// The particle wrapper: a compute pass moves the particles in their structured buffer,
// then the same buffer is drawn as points expanded by the geometry stage.
#include <algorithm>
#include <cstring>

#include "core/sysTimer.h"
#include "gfx/ShaderFamily.h"
#include "gfx/sysD3D11.h"

namespace {

// In seconds, the unit of m_fCycleTime; the timer's millisecond delta is scaled by 0.001 before it
// is added.
constexpr float kCyclePeriodSeconds = 8.0f;
// Must equal the length of the two BlockA arrays, since it limits the copies out of them.
constexpr uint32_t kMaxAttractors = 8;

}  // namespace

// Creates no input layout, because the vertex stage fetches particles from the structured buffer.
// That buffer comes from a separate CreateComputeBuffers call, and m_iDrawCount must be set after
// this method, which resets it to 0.
ShaderBase* ShaderParticleCurl::Initialize() {
  try {
    CompileCreateShader(eStageVertex, L"particlecurl_VS.hlsl");
    CompileCreateShader(eStageGeometry, L"particlecurl_GS.hlsl");
    CompileCreateShader(eStagePixel, L"particlecurl_PS.hlsl");
    CompileCreateShader(eStageCompute, L"particlecurl_CS.hlsl");
    CreateMatrixBuffer(&m_pMatrixBuffer, kMatrixBufferSize);
    CreateParamBuffer(0, sizeof(BlockA));
    CreateParamBuffer(1, 16);
    CreateParamBuffer(2, 16);
  } catch (...) {
    ReleaseShader();
    throw;
  }
  m_iDrawCount = 0;
  m_fCycleTime = 0.0f;
  m_fCyclePeriod = kCyclePeriodSeconds;
  return this;
}

void ShaderParticleCurl::Render(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection,
                                const BlockA& blockA, float* pBlockB, gpu::ShaderResourceView* pTexture) {
  // Without particles (CreateComputeBuffers not called yet) there is nothing to move or draw.
  if (!m_pComputeBuffer || !m_pThreadBuffer) return;

  const float fTime = g_pTimer ? static_cast<float>(g_pTimer->m_llElapsed) : 0.0f;
  const float fDelta = g_pTimer ? static_cast<float>(g_pTimer->m_llDelta) : 0.0f;

  SetMatrices(mWorld, mView, mProjection);
  SetMatrixBuffer_VS();
  SetMatrixBuffer_GS();
  SetThreadBuffer_CS();
  SetShaders();

  gpu::MappedSubresource mapped;
  MapParamBuffer(0, &mapped);
  {
    uint8_t* pDst = static_cast<uint8_t*>(mapped.pData);
    const uint32_t zeros[3] = {0, 0, 0};
    std::memcpy(pDst, &blockA.iCount, 4);
    std::memcpy(pDst + 4, zeros, sizeof(zeros));
    const uint32_t iCount = std::min(blockA.iCount, kMaxAttractors);
    // The first array starts after the 16-byte header and the second at 16 + 8 x 16 = 144,
    // whatever the count. A count of 3 fills bytes 16 to 63 and 144 to 191.
    std::memcpy(pDst + 16, blockA.vec4First, iCount * sizeof(D3DXVECTOR4));
    std::memcpy(pDst + 144, blockA.vec4Second, iCount * sizeof(D3DXVECTOR4));
  }
  g_pContext->Unmap(m_pParamBuffer[0], 0);
  g_pContext->VSSetConstantBuffers(1, 1, &m_pParamBuffer[0]);

  // Writes into the caller's array, so pBlockB must be writable and hold four floats.
  pBlockB[3] = fTime;
  MapParamBuffer(1, &mapped);
  std::memcpy(mapped.pData, pBlockB, 16);
  g_pContext->Unmap(m_pParamBuffer[1], 0);
  g_pContext->GSSetConstantBuffers(1, 1, &m_pParamBuffer[1]);

  // A 16 ms frame adds 0.016. The compute pass sees the advanced time before any restart, so it
  // can receive a value slightly above the period.
  m_fCycleTime += fDelta * 0.001f;
  const float frame[4] = {fTime, fDelta, m_fCycleTime, m_fCyclePeriod};
  MapParamBuffer(2, &mapped);
  std::memcpy(mapped.pData, frame, sizeof(frame));
  g_pContext->Unmap(m_pParamBuffer[2], 0);
  g_pContext->CSSetConstantBuffers(1, 1, &m_pParamBuffer[2]);

  g_pContext->CSSetUnorderedAccessViews(0, 1, &m_pComputeUAV, nullptr);
  g_pContext->Dispatch(m_iGroups[0], m_iGroups[1], m_iGroups[2]);
  gpu::UnorderedAccessView* const pNoUAV = nullptr;
  // The buffer must leave the compute output slot before the vertex stage reads it: Direct3D 11
  // does not allow one resource to be bound for writing and reading together, and would bind null
  // as the view.
  g_pContext->CSSetUnorderedAccessViews(0, 1, &pNoUAV, nullptr);

  g_pContext->VSSetShaderResources(0, 1, &m_pComputeSRV);
  g_pContext->PSSetShaderResources(0, 1, &pTexture);
  EnsureSampler();
  g_pContext->PSSetSamplers(0, 1, &g_pSampler->m_pSamplerClamp);
  // Replaces whatever topology the caller had bound and leaves the point list set for later draws.
  g_pContext->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_POINTLIST);
  // Never more points than the buffer holds: the vertex stage indexes it by vertex id.
  g_pContext->Draw(std::min(m_iDrawCount, m_iElementCount), 0);

  // The overshoot is dropped, not carried over: 8.006 restarts at 0, not at 0.006.
  if (m_fCyclePeriod <= m_fCycleTime) m_fCycleTime = 0.0f;
}

// Uses the same guard and step as Render, so the cycle stands still until the particle buffers
// exist. Call one or the other in a frame; calling both adds the delta twice.
void ShaderParticleCurl::Advance() {
  if (!m_pComputeBuffer || !m_pThreadBuffer) return;
  m_fCycleTime += (g_pTimer ? static_cast<float>(g_pTimer->m_llDelta) : 0.0f) * 0.001f;
  if (m_fCyclePeriod <= m_fCycleTime) m_fCycleTime = 0.0f;
}
