/*
 * Animates a row of identical quads and draws them with one instanced call. CreateVertexBuffer
 * uploads the single quad they share, Update turns the time into one matrix per instance and
 * copies it to the shader's table, and Draw runs Update before rendering. The motion depends on
 * the time passed in and not on the previous frame, so times may be skipped or repeated.
 */
#include "demo/fx3dInstanceQuads.h"

#include <algorithm>
#include <cmath>

#include "core/sysTimer.h"
#include "gfx/ShaderFamily.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysRelease.h"
#include "gfx/sysRSM.h"

namespace {

// sin of a single-precision argument with the result rounded to single precision.
float SinF(float fArg) { return static_cast<float>(std::sin(static_cast<double>(fArg))); }

}  // namespace

// Two clockwise triangles share the diagonal from top left to bottom right. x spans -1 to 1 and y
// spans -a to a, so 1280 × 720 gives a = 0.5625.
void BuildInstanceQuadVertices(float a, fx3dInstanceVertex (&out)[6]) {
  out[0] = {{-1.0f, a, 0.0f}, {0.0f, 0.0f}};
  out[1] = {{1.0f, a, 0.0f}, {1.0f, 0.0f}};
  out[2] = {{1.0f, -a, 0.0f}, {1.0f, 1.0f}};
  out[3] = {{-1.0f, a, 0.0f}, {0.0f, 0.0f}};
  out[4] = {{1.0f, -a, 0.0f}, {1.0f, 1.0f}};
  out[5] = {{-1.0f, -a, 0.0f}, {0.0f, 1.0f}};
}

// At tf = 0 the argument is 4.1, its sine about -0.818, the sum about 6.8 and the result 6.
int KaleidoscopeInstanceCount(float tf) {
  const float fArg = static_cast<float>(static_cast<double>(tf + 4100.0f) * 0.001);
  const float fSum = SinF(fArg) * 32.0f + 33.0f;
  return static_cast<int>(fSum);
}

fx3dInstanceQuads::fx3dInstanceQuads() {
  for (uint32_t i = 0; i < kInstances; ++i) {
    scales[i] = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    rotations[i] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    positions[i] = D3DXVECTOR3(0.0f, 0.0f, 0.5f * static_cast<float>(i + 1));
    D3DXMatrixIdentity(&matrices[i]);
  }
}

fx3dInstanceQuads::~fx3dInstanceQuads() { SafeRelease(vertexBuffer); }

bool fx3dInstanceQuads::CreateVertexBuffer(float fAspectInv) {
  if (!g_pDevice) return false;
  fx3dInstanceVertex quad[6];
  BuildInstanceQuadVertices(fAspectInv, quad);
  gpu::BufferDesc desc;
  desc.ByteWidth = sizeof(quad);
  desc.Usage = gpu::USAGE_DEFAULT;
  desc.BindFlags = gpu::BIND_VERTEX_BUFFER;
  gpu::SubresourceData data;
  data.pSysMem = quad;
  if (FAILED(g_pDevice->CreateBuffer(desc, &data, &vertexBuffer))) {
    vertexBuffer = nullptr;
    return false;
  }
  return true;
}

void fx3dInstanceQuads::Update(int64_t llTime) {
  const float t = static_cast<float>(llTime);
  const float k1 = SinF(t * 0.001746f) * 0.005f;
  const float k2 = SinF(t * 0.001172f) * 0.005f;
  const float k3 = SinF(t * 0.0003f) * 3.14f;
  // instanceCount is a public field, so it is capped here; a larger value would write past the
  // arrays.
  const uint32_t n = std::min(instanceCount, kInstances);
  for (uint32_t i = 0; i < n; ++i) {
    const float g = static_cast<float>(i);
    // The offset grows with the square of the index, which bends the row into a curve: at k1 =
    // 0.005 instance 2 moves by 0.02 and instance 63 by about 19.8, while instance 0 stays put.
    positions[i].x = k1 * g * g;
    positions[i].y = k2 * g * g;
    rotations[i].z = g * k3 * 0.5f;

    D3DXMATRIX identity, scaling, rotation, translation;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixScaling(&scaling, scales[i].x, scales[i].y, scales[i].z);
    D3DXMatrixRotationYawPitchRoll(&rotation, -rotations[i].x, -rotations[i].y, -rotations[i].z);
    D3DXMatrixTranslation(&translation, positions[i].x, positions[i].y, positions[i].z);
    // With row vectors the leftmost matrix acts first, so a quad is scaled and turned about its
    // own centre before it moves; translating first would swing it around the z axis.
    matrices[i] = identity * scaling * rotation * translation;
    if (shader && shader->m_pInstances) shader->m_pInstances[i] = matrices[i];
  }
}

void fx3dInstanceQuads::Draw(int iCount, const D3DXMATRIX& m1, const D3DXMATRIX& m2, const D3DXMATRIX& m3) {
  // The sign is tested before the cast, since a negative count would turn into a huge unsigned one
  // and draw everything.
  const uint32_t n = iCount <= 0 ? 0u : std::min(static_cast<uint32_t>(iCount), instanceCount);
  Update(g_pTimer ? g_pTimer->m_llElapsed : 0);
  if (n == 0 || !shader || !vertexBuffer) return;
  g_pRSM->SetRasterizerState(eRasterSolidCullBack);
  // With depth and blending off, a later instance overwrites an earlier one where they overlap, so
  // index order decides what shows.
  g_pRSM->SetDepthStencilState(eDepthOff);
  g_pRSM->SetBlendState(eBlendOff);
  gpu::Buffer* buffers[1] = {vertexBuffer};
  const uint32_t stride = sizeof(fx3dInstanceVertex);
  const uint32_t offset = 0;
  g_pContext->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
  g_pContext->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  shader->Render(m1, m2, m3, vertexCount, n, texture);
}
