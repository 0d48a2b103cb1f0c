/*
 * Draws two effects from colour and depth views, each set up once and then rendered every time it
 * is needed. The create step looks up the shader and builds the geometry: a quad for depth of
 * field, a buffer of points for bokeh. The view pointers are not filled in here, so the owner has
 * to set them before rendering. Both render methods return without drawing while the shader or the
 * vertex data is absent.
 */
#include "fx2d/fx2dDepth.h"

#include <new>

#include "fx2d/fx2dSharedQuads.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysRelease.h"
#include "gfx/sysRSM.h"
#include "gfx/sysSM.h"
#include "platform/sysWindow.h"

// --- depth of field ---------------------------------------------------------------------

void fx2dQuadDOF::ResetParameters() {
  m_iBlurPasses = 4;
  m_qsBlurTexSize = fxDescQuad::eSizeQuad_4;
  m_fDistance = 100.0f;
  m_fRange = 0.5f;
  m_fNear = 0.0f;
  m_fFar = 50.0f;
}

bool fx2dQuadDOF::Create(int iQuadSize, int iDescType) {
  m_pShader = g_pSM ? static_cast<ShaderDOF*>(g_pSM->GetShader(eShaderDOF)) : nullptr;
  if (!m_pShader) return false;
  // The base takes the type first and the size second, the reverse of this method. Both are ints,
  // so a swapped call would still compile.
  return fx2dQuadFullscreen::Create(iDescType, iQuadSize);
}

void fx2dQuadDOF::Render() {
  if (!m_pShader || !m_pVertexBuffer) return;
  Prepare();
  const fxParam block[8] = {ParamF(m_fDistance), ParamF(m_fRange), ParamF(m_fNear), ParamF(m_fFar),
                            ParamI(m_bExternDepth ? 1 : 0), ParamI(0), ParamI(0), ParamI(0)};
  m_pShader->Render(m_mWorld, m_mView, Projection(), static_cast<uint32_t>(m_iIndexCount), block, m_pSharp,
                    m_pBlurred, m_pDepth);
}

// --- bokeh ------------------------------------------------------------------------------

fx2dBokeh::~fx2dBokeh() { SafeRelease(m_pPointBuffer); }

void fx2dBokeh::ResetParameters() {
  m_fLuminance = 0.44f;
  m_fSizeFactor = 32.0f;
  m_fColorFactor = 0.01f;
}

std::vector<float> BuildBokehPoints(int iScreenWidth, int iScreenHeight) {
  std::vector<float> points;
  if (iScreenWidth <= 0 || iScreenHeight <= 0) return points;
  // Widened before multiplying, because 50000 × 50000 is 2,500,000,000 and would overflow a 32-bit
  // int.
  const size_t count = static_cast<size_t>(iScreenWidth) * static_cast<size_t>(iScreenHeight);
  try {
    points.resize(count * 3);
  } catch (const std::bad_alloc&) {
    return {};
  }
  // The halves are integer divisions, so points stay on whole numbers: a width of 5 gives x from
  // -2 to 2, a width of 4 gives -2 to 1.
  const float halfW = static_cast<float>(iScreenWidth / 2);
  const float halfH = static_cast<float>(iScreenHeight / 2);
  size_t k = 0;
  for (int x = 0; x < iScreenWidth; ++x) {
    for (int y = 0; y < iScreenHeight; ++y) {
      points[k++] = static_cast<float>(x) - halfW;
      points[k++] = static_cast<float>(y) - halfH;
      points[k++] = 0.0f;
    }
  }
  return points;
}

bool fx2dBokeh::CreateBokeh() {
  m_pShader = g_pSM ? static_cast<ShaderBokeh*>(g_pSM->GetShader(eShaderBokeh)) : nullptr;
  if (!m_pShader || !g_pDevice) return false;
  const std::vector<float> points = BuildBokehPoints(g_iScreenWidth, g_iScreenHeight);
  if (points.empty()) return false;

  // The old buffer goes only once the new points exist, so the earlier failures leave the previous
  // buffer and count usable. A failure below leaves no buffer, and Render then draws nothing.
  SafeRelease(m_pPointBuffer);
  gpu::BufferDesc desc;
  desc.ByteWidth = static_cast<uint32_t>(points.size() * sizeof(float));
  desc.Usage = gpu::USAGE_DEFAULT;
  desc.BindFlags = gpu::BIND_VERTEX_BUFFER;
  gpu::SubresourceData data;
  data.pSysMem = points.data();
  if (FAILED(g_pDevice->CreateBuffer(desc, &data, &m_pPointBuffer))) {
    m_pPointBuffer = nullptr;
    m_iPointCount = 0;
    return false;
  }
  m_iPointCount = static_cast<int>(points.size() / 3);
  return true;
}

void fx2dBokeh::Render() {
  if (!m_pShader || !m_pPointBuffer) return;
  gpu::Buffer* buffers[1] = {m_pPointBuffer};
  // Three 4-byte floats per point, the layout BuildBokehPoints writes; the two have to change
  // together.
  const uint32_t stride = 12;
  const uint32_t offset = 0;
  g_pContext->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
  g_pContext->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_POINTLIST);
  g_pRSM->SetRasterizerState(eRasterSolidCullNone);
  g_pRSM->SetDepthStencilState(eDepthOff);
  g_pRSM->SetBlendState(eBlendAdditive);

  const float w = ScreenWidthF();
  const float h = ScreenHeightF();
  const float block[12] = {w, h, 1.0f / w, 1.0f / h, m_fLuminance, m_fSizeFactor, m_fColorFactor,
                           m_fNear, m_fFar, 0.0f, 0.0f, 0.0f};
  const D3DXMATRIX identity = IdentityMatrix();
  D3DXMATRIX projection = identity;
  g_pRSM->GetOrthoMatrix(fxDescQuad::eSizeQuad_1, projection);
  m_pShader->Render(identity, identity, projection, static_cast<uint32_t>(m_iPointCount), block, m_pColor,
                    m_pDepth, m_pShape);
}
