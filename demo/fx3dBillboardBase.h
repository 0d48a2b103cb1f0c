#pragma once
// Camera-facing billboards: a dynamic point list that the billboard shader expands into
// textured quads. The demo uses one glowing point at the sun light of the second scene.
#include <cstdint>

#include "core/sysMath.h"

namespace gpu {
class Buffer;
class ShaderResourceView;
}  // namespace gpu
class ShaderBillboard;

// One billboard point (36 bytes): POSITION, SIZE, COLOR.
struct fx3dBillboardVertex {
  D3DXVECTOR3 position;
  D3DXVECTOR2 size;
  D3DXVECTOR4 colour;
};
static_assert(sizeof(fx3dBillboardVertex) == 36);

class fx3dBillboardBase {
public:
  fx3dBillboardBase() = default;
  // Releases the vertex array and the vertex buffer.
  virtual ~fx3dBillboardBase();
  fx3dBillboardBase(const fx3dBillboardBase&) = delete;
  fx3dBillboardBase& operator=(const fx3dBillboardBase&) = delete;

  // The dynamic vertex buffer of count × 36 bytes with pInitial as its first contents.
  // Throws sysException (HRESULT form) when the device refuses it.
  void CreateVertexBuffer(const fx3dBillboardVertex* pInitial);
  // Copies the vertex array into the buffer (write-discard). Throws on a failed map.
  void UpdateVB();
  // Uploads, binds the points, selects cull-none / depth read-only / additive, and draws
  // them through the billboard shader with (C.x, C.y, C.z, 0) as its parameters.
  void Draw(const D3DXMATRIX& mProjection, const D3DXMATRIX& mWorld, const D3DXVECTOR3& vCamera,
            const D3DXMATRIX& mView);
  // Frees the vertex array and the buffer.
  void Release();

  int32_t count = 0;
  gpu::Buffer* vertexBuffer = nullptr;         // owned
  fx3dBillboardVertex* vertices = nullptr;     // owned, count entries
  ShaderBillboard* shader = nullptr;           // borrowed from the shader manager
  gpu::ShaderResourceView* texture = nullptr;  // borrowed from the texture manager
};

// The sun glow: one point of 64 × 64.
class fx3dParticleBillboard : public fx3dBillboardBase {
public:
  fx3dParticleBillboard();

  // Vertex 0 at the origin with the glow's size and colour.
  void SetupVertices();

  D3DXVECTOR2 size{64.0f, 64.0f};
};

// The glow's colour (alpha 0; the billboard is drawn additively).
inline const D3DXVECTOR4 kBillboardGlowColour{0.4392157f, 0.5f, 0.5f, 0.0f};
