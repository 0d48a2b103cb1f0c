/*
 * Builds and draws the screen quads that the effects share. Creating a quad turns a type and a
 * size into a description, vertices and two GPU buffers, which the base owns and releases.
 * Fullscreen quads leave the drawing to derived effects, which call Prepare and then their shader;
 * the other quad class draws itself with blending, an optional texture and an alpha that can be
 * animated.
 */
#include "fx2d/fx2dQuad.h"

#include "core/sysException.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysRelease.h"
#include "gfx/sysRSM.h"
#include "gfx/sysSM.h"
#include "gfx/sysTM.h"
#include "platform/sysWindow.h"

D3DXMATRIX IdentityMatrix() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

// --- fx2dBase ---------------------------------------------------------------------------

fx2dBase::~fx2dBase() { ReleaseGeometry(); }

void fx2dBase::ReleaseGeometry() {
  SafeRelease(m_pIndexBuffer);
  SafeRelease(m_pVertexBuffer);
}

// Can be called again, since the old buffers are released first. That also means a failed rebuild
// leaves no geometry behind rather than the previous quad. The vertices use the screen size of
// this moment, so a resize needs another call.
bool fx2dBase::BuildGeometry(const fxDescQuad& desc, int iQuadSize) {
  ReleaseGeometry();
  m_iVertexCount = 6;
  m_iIndexCount = 6;
  if (!g_pDevice) return false;

  const std::array<sysVertex2D, 6> vertices =
      BuildQuadVertices(desc, iQuadSize, g_iScreenWidth, g_iScreenHeight);
  // Two triangles with no shared corners: six vertices, each used once and in order.
  static constexpr uint32_t kIndices[6] = {0, 1, 2, 3, 4, 5};

  gpu::BufferDesc vb;
  vb.ByteWidth = static_cast<uint32_t>(sizeof(vertices));
  vb.Usage = gpu::USAGE_DEFAULT;
  vb.BindFlags = gpu::BIND_VERTEX_BUFFER;
  gpu::SubresourceData vbData;
  vbData.pSysMem = vertices.data();
  if (FAILED(g_pDevice->CreateBuffer(vb, &vbData, &m_pVertexBuffer))) {
    m_pVertexBuffer = nullptr;
    return false;
  }

  gpu::BufferDesc ib;
  ib.ByteWidth = static_cast<uint32_t>(sizeof(kIndices));
  ib.Usage = gpu::USAGE_DEFAULT;
  ib.BindFlags = gpu::BIND_INDEX_BUFFER;
  gpu::SubresourceData ibData;
  ibData.pSysMem = kIndices;
  if (FAILED(g_pDevice->CreateBuffer(ib, &ibData, &m_pIndexBuffer))) {
    m_pIndexBuffer = nullptr;
    // The vertex buffer has to go too, because the render methods test only that one before
    // drawing with both.
    ReleaseGeometry();
    return false;
  }
  return true;
}

void fx2dBase::BindGeometry() const {
  gpu::Buffer* buffers[1] = {m_pVertexBuffer};
  const uint32_t stride = sizeof(sysVertex2D);
  const uint32_t offset = 0;
  g_pContext->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
  // The 32-bit format must match the uint32_t type of kIndices.
  g_pContext->IASetIndexBuffer(m_pIndexBuffer, gpu::FORMAT_R32_UINT, 0);
  g_pContext->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

// --- fx2dQuadFullscreen -----------------------------------------------------------------

fx2dQuadFullscreen::fx2dQuadFullscreen() : m_mWorld(IdentityMatrix()), m_mView(IdentityMatrix()) {}

bool fx2dQuadFullscreen::Create(int iType, int iQuadSize) {
  m_iQuadSize = iQuadSize;
  m_iDescType = iType;
  m_desc = MakeDescQuad(iType);
  const float f = QuadSizeFactor(iQuadSize);
  m_fWidth = static_cast<float>(g_iScreenWidth) * f;
  m_fHeight = static_cast<float>(g_iScreenHeight) * f;
  return BuildGeometry(m_desc, iQuadSize);
}

// Has to run before the shader call, which relies on the buffers bound here. World and view are
// reset each time, so a custom transform must be set after this call. With blending off, the quad
// overwrites the target.
void fx2dQuadFullscreen::Prepare() {
  m_mWorld = IdentityMatrix();
  m_mView = IdentityMatrix();
  BindGeometry();
  g_pRSM->SetRasterizerState(eRasterSolidCullNone);
  g_pRSM->SetDepthStencilState(eDepthOff);
  g_pRSM->SetBlendState(eBlendOff);
}

// Asked for at each draw and by the quad's own size, so it is not tied to the moment of creation.
D3DXMATRIX fx2dQuadFullscreen::Projection() const {
  D3DXMATRIX m = IdentityMatrix();
  g_pRSM->GetOrthoMatrix(m_iQuadSize, m);
  return m;
}

// --- fx2dQuad ---------------------------------------------------------------------------

bool fx2dQuad::Create(int iType, int iQuadSize) {
  m_iQuadSize = iQuadSize;
  m_iDescType = iType;
  m_desc = MakeDescQuad(iType);
  if (!BuildGeometry(m_desc, iQuadSize)) return false;

  m_pTexture = nullptr;
  if (!m_desc.m_strTexture.empty() && g_pTM) {
    // A missing overlay picture is not fatal: the quad is still drawn, untextured.
    try {
      m_pTexture = g_pTM->GetTexture(g_pTM->LoadTexture(m_desc.m_strTexture));
    } catch (const sysException&) {
      m_pTexture = nullptr;
    }
  }
  // Working copies of the description: Animate can change the alpha while m_desc keeps the
  // original, and another Create restores it.
  m_iBlend = m_desc.m_iBlend;
  m_fAlpha = m_desc.m_fAlpha;
  m_iFlag = m_desc.m_iFlag;
  m_bTextured = 1;
  m_pShader = g_pSM ? static_cast<ShaderQuad*>(g_pSM->GetShader(eShaderQuad)) : nullptr;
  // A missing shader fails the call although the geometry is already built; Draw checks for both.
  return m_pShader != nullptr;
}

void fx2dQuad::AddAlphaKey(int32_t iMode, int64_t llStart, int64_t llEnd, float fFrom, float fTo) {
  m_alphaTrack.AddSegment(iMode, llStart, llEnd, fx2dAlphaKey{fFrom, fTo});
}

// Returns false and keeps the last alpha when no track is active. That test comes first because
// the segment pointer is used without a check of its own.
bool fx2dQuad::Animate() {
  if (!m_alphaTrack.IsActive()) return false;
  const sysCurveSegment<fx2dAlphaKey>* s = m_alphaTrack.CurrentSegment();
  m_fAlpha = m_alphaTrack.Value(s->values.fAlphaFrom, s->values.fAlphaTo);
  return true;
}

void fx2dQuad::Draw() {
  if (!m_pShader || !m_pVertexBuffer) return;
  BindGeometry();
  g_pRSM->SetRasterizerState(eRasterSolidCullNone);
  g_pRSM->SetDepthStencilState(eDepthOff);
  g_pRSM->SetBlendState(m_iBlend);
  // The blend mode goes to the shader as well as to the pipeline state, both from m_iBlend, so the
  // two agree.
  const fxParam block[4] = {ParamI(m_bTextured), ParamI(m_iBlend), ParamF(m_fAlpha), ParamI(m_iFlag)};
  const D3DXMATRIX identity = IdentityMatrix();
  D3DXMATRIX projection = identity;
  g_pRSM->GetOrthoMatrix(m_iQuadSize, projection);
  m_pShader->Render(identity, identity, projection, static_cast<uint32_t>(m_iIndexCount), block, m_pTexture);
}
