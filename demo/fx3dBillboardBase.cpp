/*
 * Keeps billboard points in a CPU array and a dynamic vertex buffer of the same size, and draws
 * them as a point list. The owner sets count, vertices and shader before CreateVertexBuffer,
 * because the buffer's size is fixed from count at that moment. Draw runs UpdateVB first, so edits
 * to the array reach the GPU at the next draw without a separate call.
 */
#include "demo/fx3dBillboardBase.h"

#include <cstring>

#include "core/sysException.h"
#include "gfx/ShaderFamily.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysRelease.h"
#include "gfx/sysRSM.h"
#include "gfx/sysSM.h"

namespace {

constexpr const char* kFile = "fx3dBillboardBase.cpp";
constexpr int kLineCreateVertexBuffer = 65;
constexpr int kLineUpdateVB = 120;
constexpr uint32_t kStride = sizeof(fx3dBillboardVertex);

}  // namespace

fx3dBillboardBase::~fx3dBillboardBase() { Release(); }

// vertices goes back to null so that a second call, such as the destructor's after an explicit
// Release, does not free the array twice.
void fx3dBillboardBase::Release() {
  delete[] vertices;
  vertices = nullptr;
  SafeRelease(vertexBuffer);
}

void fx3dBillboardBase::CreateVertexBuffer(const fx3dBillboardVertex* pInitial) {
  gpu::BufferDesc desc;
  desc.ByteWidth = static_cast<uint32_t>(count) * kStride;
  desc.Usage = gpu::USAGE_DYNAMIC;
  desc.BindFlags = gpu::BIND_VERTEX_BUFFER;
  desc.CPUAccessFlags = gpu::CPU_ACCESS_WRITE;
  gpu::SubresourceData data;
  data.pSysMem = pInitial;
  // Without a device the result counts as E_FAIL, so callers get the same exception as for a
  // refused buffer.
  const HRESULT hr = g_pDevice ? g_pDevice->CreateBuffer(desc, &data, &vertexBuffer) : E_FAIL;
  if (FAILED(hr)) {
    vertexBuffer = nullptr;
    throw sysException(
        sysHResultMessage(kFile, kLineCreateVertexBuffer, "fx3dBillboardBase::CreateVertexBuffer", hr));
  }
}

void fx3dBillboardBase::UpdateVB() {
  gpu::MappedSubresource mapped;
  // Write-discard gives up the old contents, so the whole array is copied again, even if one point
  // changed.
  const HRESULT hr = g_pContext->Map(vertexBuffer, 0, gpu::MAP_WRITE_DISCARD, 0, &mapped);
  if (FAILED(hr)) throw sysException(sysHResultMessage(kFile, kLineUpdateVB, "fx3dBillboardBase::UpdateVB", hr));
  std::memcpy(mapped.pData, vertices, static_cast<size_t>(count) * kStride);
  g_pContext->Unmap(vertexBuffer, 0);
}

void fx3dBillboardBase::Draw(const D3DXMATRIX& mProjection, const D3DXMATRIX& mWorld, const D3DXVECTOR3& vCamera,
                             const D3DXMATRIX& mView) {
  if (!vertexBuffer || !vertices || !shader) return;
  UpdateVB();
  gpu::Buffer* buffers[1] = {vertexBuffer};
  const uint32_t stride = kStride;
  const uint32_t offset = 0;
  g_pContext->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
  g_pContext->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_POINTLIST);
  g_pRSM->SetRasterizerState(eRasterSolidCullNone);
  g_pRSM->SetDepthStencilState(eDepthReadOnly);
  g_pRSM->SetBlendState(eBlendAdditive);
  const float params[4] = {vCamera.x, vCamera.y, vCamera.z, 0.0f};
  shader->Render(mWorld, mView, mProjection, static_cast<uint32_t>(count), params, texture);
}

fx3dParticleBillboard::fx3dParticleBillboard() { count = 1; }

// size is read here and not in Draw, so a later change to it needs another call.
void fx3dParticleBillboard::SetupVertices() {
  if (!vertices || count < 1) return;
  vertices[0].position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  vertices[0].size = size;
  vertices[0].colour = kBillboardGlowColour;
}
