/*
 * Creates fixed tables of rasterizer, depth-stencil and blend states on g_pDevice, binds one of
 * each on g_pContext, and afterwards switches between them by index. Both globals must therefore
 * be set before the object is constructed. Each setter compares the wanted index with the recorded
 * one and reaches the context only on a change. The recorded indices start at the same values the
 * three creation methods bind, so the comparison holds from the first call. The frame constants
 * are plain copies that play no part in state selection.
 */
#include "gfx/sysRSM.h"

#include "core/sysException.h"
#include "gfx/sysRelease.h"
#include "platform/sysWindow.h"

sysRSM* g_pRSM = nullptr;
float g_vBlendFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};

namespace {

constexpr const char* kFile = "sysRSM.cpp";
// Numbers handed to the exception message, indexed like the state being created, so a failure
// tells which state it was: the third rasterizer state reports 221.
constexpr int kLineRaster[eRasterCount] = {209, 215, 221, 227, 233, 239};
constexpr int kLineDepth[eDepthCount] = {268, 275, 282};
constexpr int kLineBlend[eBlendCount] = {304, 316, 328};

}  // namespace

sysRSM::sysRSM() {
  // Until SetFrameConstants runs, GetOrthoMatrix hands out identity instead of undefined values.
  for (D3DXMATRIX& m : m_mOrtho) D3DXMatrixIdentity(&m);
  try {
    Create_RasterizerStates();
    Create_DepthStencilStates();
    Create_BlendStates();
  } catch (...) {
    // The destructor does not run when a constructor throws, so states made before the failure are
    // released here.
    ReleaseStates();
    throw;
  }
}

sysRSM::~sysRSM() { ReleaseStates(); }

// Works on partly filled tables as well: the pointers start null, and a null one is skipped.
void sysRSM::ReleaseStates() {
  for (int i = 0; i < eBlendCount; ++i) SafeRelease(m_pBlendStates[i]);
  for (int i = eDepthCount - 1; i >= 0; --i) SafeRelease(m_pDepthStates[i]);
  for (int i = eRasterCount - 1; i >= 0; --i) SafeRelease(m_pRasterStates[i]);
}

void sysRSM::SetFrameConstants(const sysD3D11& d3d, float fNear, float fFar) {
  m_fNear = fNear;
  // Copied without taking a reference, so call this again whenever the device owner replaces its
  // depth view.
  m_pDSV = d3d.m_pDepthStencilView;
  m_fFar = fFar;
  for (int i = 0; i < 4; ++i) m_mOrtho[i] = d3d.m_mOrtho[i];
  // Height over width: 1920 × 1080 gives 0.5625. The casts come before the division because an
  // integer division would give 0 for a landscape screen; a zero width gives 0 instead of
  // dividing.
  m_fAspectInv = g_iScreenWidth != 0
                     ? static_cast<float>(g_iScreenHeight) / static_cast<float>(g_iScreenWidth)
                     : 0.0f;
  m_fPixelWidth = d3d.m_fPixelWidth;
  m_fPixelHeight = d3d.m_fPixelHeight;
  m_viewportInt = d3d.m_viewportInt;
  m_viewport = d3d.m_viewport;
}

void sysRSM::Create_RasterizerStates() {
  // Rows follow eRasterState, because the loop index becomes the index that callers select by.
  static constexpr struct {
    gpu::FILL_MODE fill;
    gpu::CULL_MODE cull;
  } kStates[eRasterCount] = {
      {gpu::FILL_SOLID, gpu::CULL_NONE},     {gpu::FILL_SOLID, gpu::CULL_BACK},
      {gpu::FILL_SOLID, gpu::CULL_FRONT},    {gpu::FILL_WIREFRAME, gpu::CULL_NONE},
      {gpu::FILL_WIREFRAME, gpu::CULL_BACK}, {gpu::FILL_WIREFRAME, gpu::CULL_FRONT},
  };
  for (int i = 0; i < eRasterCount; ++i) {
    gpu::RasterizerDesc desc;
    desc.FillMode = kStates[i].fill;
    desc.CullMode = kStates[i].cull;
    // Clockwise triangles count as front faces, so CULL_BACK drops the counterclockwise ones.
    desc.FrontCounterClockwise = false;
    desc.DepthBias = 0;
    desc.DepthBiasClamp = 0.0f;
    desc.SlopeScaledDepthBias = 0.0f;
    desc.DepthClipEnable = true;
    desc.ScissorEnable = false;
    desc.MultisampleEnable = false;
    desc.AntialiasedLineEnable = true;
    const HRESULT hr = g_pDevice->CreateRasterizerState(desc, &m_pRasterStates[i]);
    if (FAILED(hr)) {
      throw sysException(sysHResultMessage(kFile, kLineRaster[i], "sysRSM::Create_RasterizerStates", hr));
    }
  }
  // Must match the initial value of m_iRasterState. Otherwise the first request for the recorded
  // state would be skipped while another one is bound.
  g_pContext->RSSetState(m_pRasterStates[eRasterSolidCullBack]);
}

void sysRSM::Create_DepthStencilStates() {
  // Rows follow eDepthState: test and write, test without writing, neither.
  static constexpr struct {
    bool enable;
    gpu::DEPTH_WRITE_MASK write;
  } kStates[eDepthCount] = {
      {true, gpu::DEPTH_WRITE_MASK_ALL},
      {true, gpu::DEPTH_WRITE_MASK_ZERO},
      {false, gpu::DEPTH_WRITE_MASK_ZERO},
  };
  for (int i = 0; i < eDepthCount; ++i) {
    gpu::DepthStencilDesc desc;
    desc.DepthEnable = kStates[i].enable;
    desc.DepthWriteMask = kStates[i].write;
    // A strict comparison: geometry redrawn at exactly the same depth is rejected.
    desc.DepthFunc = gpu::COMPARISON_LESS;
    // With the stencil test off, the masks and operations below and the reference value 1 have no
    // effect on drawing.
    desc.StencilEnable = false;
    desc.StencilReadMask = 0xFF;
    desc.StencilWriteMask = 0xFF;
    desc.FrontFace = {gpu::STENCIL_OP_KEEP, gpu::STENCIL_OP_INCR, gpu::STENCIL_OP_KEEP, gpu::COMPARISON_ALWAYS};
    desc.BackFace = {gpu::STENCIL_OP_KEEP, gpu::STENCIL_OP_DECR, gpu::STENCIL_OP_KEEP, gpu::COMPARISON_ALWAYS};
    const HRESULT hr = g_pDevice->CreateDepthStencilState(desc, &m_pDepthStates[i]);
    if (FAILED(hr)) {
      throw sysException(sysHResultMessage(kFile, kLineDepth[i], "sysRSM::Create_DepthStencilStates", hr));
    }
  }
  g_pContext->OMSetDepthStencilState(m_pDepthStates[eDepthOn], 1);
}

void sysRSM::Create_BlendStates() {
  // Rows follow eBlendState; the factors of the disabled first row are unused. For source 0.8 with
  // alpha 0.25 over target 0.4, the second row gives 0.2 + 0.3 = 0.5 and the third gives 0.8 + 0.4
  // = 1.2, which a UNORM target clamps to 1.
  static constexpr struct {
    bool enable;
    gpu::BLEND src;
    gpu::BLEND dest;
  } kStates[eBlendCount] = {
      {false, gpu::BLEND_SRC_ALPHA, gpu::BLEND_INV_SRC_ALPHA},
      {true, gpu::BLEND_SRC_ALPHA, gpu::BLEND_INV_SRC_ALPHA},
      {true, gpu::BLEND_ONE, gpu::BLEND_ONE},
  };
  for (int i = 0; i < eBlendCount; ++i) {
    gpu::BlendDesc desc;
    desc.AlphaToCoverageEnable = false;
    desc.IndependentBlendEnable = false;
    // Alpha uses ONE and ZERO, so the target takes the source alpha unchanged even while colour is
    // blended. With independent blending off, this entry governs all render targets.
    desc.RenderTarget[0] = {kStates[i].enable, kStates[i].src,   kStates[i].dest,   gpu::BLEND_OP_ADD,
                            gpu::BLEND_ONE,    gpu::BLEND_ZERO, gpu::BLEND_OP_ADD, gpu::COLOR_WRITE_ENABLE_ALL};
    const HRESULT hr = g_pDevice->CreateBlendState(desc, &m_pBlendStates[i]);
    if (FAILED(hr)) {
      throw sysException(sysHResultMessage(kFile, kLineBlend[i], "sysRSM::Create_BlendStates", hr));
    }
  }
  const float factor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  g_pContext->OMSetBlendState(m_pBlendStates[eBlendOff], factor, 0xFFFFFFFFu);
}

void sysRSM::SetRasterizerState(int iIndex) {
  if (iIndex == m_iRasterState) return;
  // Recorded before the range check, so after a bad index the next valid one is always issued:
  // from state 1, index 9 leaves 1 bound, and asking for 1 again calls the device once more.
  m_iRasterState = iIndex;
  // An index outside the table is recorded but selects nothing (no state to index).
  if (iIndex < 0 || iIndex >= eRasterCount) return;
  g_pContext->RSSetState(m_pRasterStates[iIndex]);
}

void sysRSM::SetDepthStencilState(int iIndex) {
  if (iIndex == m_iDepthState) return;
  m_iDepthState = iIndex;
  if (iIndex < 0 || iIndex >= eDepthCount) return;
  g_pContext->OMSetDepthStencilState(m_pDepthStates[iIndex], 1);
}

void sysRSM::SetBlendState(int iIndex) {
  if (iIndex == m_iBlendState) return;
  m_iBlendState = iIndex;
  if (iIndex < 0 || iIndex >= eBlendCount) return;
  for (float& f : g_vBlendFactor) f = 0.0f;
  g_pContext->OMSetBlendState(m_pBlendStates[iIndex], g_vBlendFactor, 0xFFFFFFFFu);
}

void sysRSM::GetOrthoMatrix(int iQuadSize, D3DXMATRIX& mOut) const {
  if (iQuadSize >= 0 && iQuadSize < 4) mOut = m_mOrtho[iQuadSize];
}
