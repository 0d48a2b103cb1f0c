#pragma once
// The instanced quads: 64 copies of one screen-shaped quad receding along z, each twisted
// and offset from the demo clock, drawn with one instanced draw through the instancing
// shader. A scene programme maps a previously rendered frame onto them.
#include <cstdint>

#include "core/sysMath.h"

namespace gpu {
class Buffer;
class ShaderResourceView;
}  // namespace gpu
class ShaderInstanceSRT;

// One quad vertex (20 bytes): POSITION, TEXCOORD.
struct fx3dInstanceVertex {
  D3DXVECTOR3 position;
  D3DXVECTOR2 texcoord;
};
static_assert(sizeof(fx3dInstanceVertex) == 20);

// The six vertices of the quad for an inverse aspect (height / width).
void BuildInstanceQuadVertices(float fAspectInv, fx3dInstanceVertex (&out)[6]);

// The instance count the kaleidoscope programme asks for at demo time tf (ms):
// trunc(sin((tf + 4100) × 0.001) × 32 + 33), 1 … 65.
int KaleidoscopeInstanceCount(float tf);

class fx3dInstanceQuads {
public:
  static constexpr uint32_t kInstances = 64;

  // Scales (1, 1, 1), no rotation, instance i at (0, 0, 0.5 × (i + 1)).
  fx3dInstanceQuads();
  // Releases the vertex buffer.
  ~fx3dInstanceQuads();
  fx3dInstanceQuads(const fx3dInstanceQuads&) = delete;
  fx3dInstanceQuads& operator=(const fx3dInstanceQuads&) = delete;

  // The vertex buffer of the six quad vertices (default usage) on g_pDevice; false when
  // the device refuses it.
  bool CreateVertexBuffer(float fAspectInv);

  // Animates every instance for demo time llTime and fills matrices (and the shader's
  // instance table when there is a shader).
  void Update(int64_t llTime);

  // min(iCount, 64) instances (none for a count below 1) after an update at the current
  // demo time, with cull-back / depth off / blend off, through the instancing shader.
  void Draw(int iCount, const D3DXMATRIX& m1, const D3DXMATRIX& m2, const D3DXMATRIX& m3);

  ShaderInstanceSRT* shader = nullptr;  // borrowed from the shader manager
  gpu::Buffer* vertexBuffer = nullptr;  // owned
  uint32_t vertexCount = 6;
  uint32_t instanceCount = kInstances;
  D3DXVECTOR3 scales[kInstances];
  D3DXVECTOR3 rotations[kInstances];  // Euler angles, radians
  D3DXVECTOR3 positions[kInstances];
  D3DXMATRIX matrices[kInstances];
  gpu::ShaderResourceView* texture = nullptr;  // borrowed; set by the programme
};
