/*
 * Builds and binds sets of off-screen textures. The constructor runs Create, which makes the
 * textures and views, and then leaves the set bound and cleared; later passes call SetAsTarget and
 * ClearTargets. Each bind uses the depth view owned by g_pRSM, so clearing depth through one set
 * clears it for the others. CreateRenderTargets builds the whole table of sets, and
 * ReleaseRenderTargets takes it down. g_pDevice and g_pContext must be set before a set is
 * constructed.
 */
#include "gfx/fxRenderToTexture.h"

#include "core/sysException.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysRelease.h"
#include "gfx/sysRSM.h"
#include "platform/sysWindow.h"

namespace {

constexpr const char* kFile = "fxRenderToTexture.cpp";
constexpr const char* kFunction = "fxRenderToTexture::Create";
// Fixed numbers handed to the error text, one for each creation step, so that a message tells
// which step failed.
constexpr int kLineTexture = 111;
constexpr int kLineRTV = 119;
constexpr int kLineSRV = 128;
constexpr int kLineStaging = 159;

// Looked up anew at each call, so a set never holds a depth view of its own. Without g_pRSM the
// sets are bound with no depth.
gpu::DepthStencilView* SharedDepthView() { return g_pRSM ? g_pRSM->m_pDSV : nullptr; }

}  // namespace

// A count above kMaxTargets is cut to it, since the pointer arrays have exactly that many slots.
fxRenderToTexture::fxRenderToTexture(uint32_t iCount, bool bStaging, int iSizeType, gpu::FORMAT format)
    : m_format(format), m_iCount(iCount < kMaxTargets ? iCount : kMaxTargets), m_bStaging(bStaging) {
  try {
    Create(iSizeType);
  } catch (...) {
    // A constructor that throws gets no destructor call, so what Create made before the failure
    // must be released here.
    Release();
    throw;
  }
  g_pContext->RSSetViewports(1, &m_viewport);
  g_pContext->OMSetRenderTargets(m_iCount, m_pRTVs, SharedDepthView());
  const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (uint32_t i = 0; i < m_iCount; ++i) g_pContext->ClearRenderTargetView(m_pRTVs[i], clear);
  if (SharedDepthView()) g_pContext->ClearDepthStencilView(SharedDepthView(), gpu::CLEAR_DEPTH, 1.0f, 0);
}

fxRenderToTexture::~fxRenderToTexture() { Release(); }

void fxRenderToTexture::Release() {
  SafeRelease(m_pStaging);
  // Walks all the slots, not just m_iCount. The arrays start out null, so this also fits a set
  // whose creation stopped halfway.
  for (uint32_t i = 0; i < kMaxTargets; ++i) {
    SafeRelease(m_pSRVs[i]);
    SafeRelease(m_pRTVs[i]);
    SafeRelease(m_pTextures[i]);
  }
}

// Expects empty slots, as the constructor gives it, because new pointers are stored without
// releasing old ones.
void fxRenderToTexture::Create(int iSizeType) {
  static constexpr float kScales[4] = {1.0f, 0.5f, 0.25f, 0.125f};
  // A type outside 0 to 3, negative ones included, gets scale 0 and thus zero width and height.
  const float fScale = iSizeType >= 0 && iSizeType < 4 ? kScales[iSizeType] : 0.0f;
  const float fWidth = static_cast<float>(g_iScreenWidth) * fScale;
  const float fHeight = static_cast<float>(g_iScreenHeight) * fScale;
  // The texture size is truncated: at 1366 x 768, type 2 gives 341.5 x 192, so the texture is 341
  // wide while the viewport keeps 341.5.
  m_iWidth = static_cast<int>(fWidth);
  m_iHeight = static_cast<int>(fHeight);
  m_viewport = {0.0f, 0.0f, fWidth, fHeight, 0.0f, 1.0f};

  for (uint32_t i = 0; i < m_iCount; ++i) {
    gpu::Texture2DDesc desc;
    desc.Width = static_cast<uint32_t>(m_iWidth);
    desc.Height = static_cast<uint32_t>(m_iHeight);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = m_format;
    desc.Usage = gpu::USAGE_DEFAULT;
    // Both flags are needed because a set is drawn into by one pass and then sampled by a later
    // one.
    desc.BindFlags = gpu::BIND_RENDER_TARGET | gpu::BIND_SHADER_RESOURCE;
    HRESULT hr = g_pDevice->CreateTexture2D(desc, nullptr, &m_pTextures[i]);
    if (FAILED(hr)) throw sysException(sysHResultMessage(kFile, kLineTexture, kFunction, hr));

    gpu::RenderTargetViewDesc rtvDesc;
    rtvDesc.Format = m_format;
    rtvDesc.MipSlice = 0;
    hr = g_pDevice->CreateRenderTargetView(m_pTextures[i], &rtvDesc, &m_pRTVs[i]);
    if (FAILED(hr)) throw sysException(sysHResultMessage(kFile, kLineRTV, kFunction, hr));

    gpu::ShaderResourceViewDesc srvDesc;
    srvDesc.Format = m_format;
    srvDesc.ViewDimension = gpu::SRV_DIMENSION_TEXTURE2D;
    srvDesc.MostDetailedMip = 0;
    srvDesc.MipLevels = 1;
    hr = g_pDevice->CreateShaderResourceView(m_pTextures[i], &srvDesc, &m_pSRVs[i]);
    if (FAILED(hr)) throw sysException(sysHResultMessage(kFile, kLineSRV, kFunction, hr));
  }

  // One staging texture serves the whole set, whatever m_iCount is. It has no views and nothing
  // here fills it: a target must be copied into it before the CPU reads it.
  if (m_bStaging) {
    gpu::Texture2DDesc desc;
    desc.Width = static_cast<uint32_t>(m_iWidth);
    desc.Height = static_cast<uint32_t>(m_iHeight);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = m_format;
    desc.Usage = gpu::USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = gpu::CPU_ACCESS_READ;
    const HRESULT hr = g_pDevice->CreateTexture2D(desc, nullptr, &m_pStaging);
    if (FAILED(hr)) throw sysException(sysHResultMessage(kFile, kLineStaging, kFunction, hr));
  }
}

void fxRenderToTexture::SetAsTarget() {
  g_pContext->RSSetViewports(1, &m_viewport);
  g_pContext->OMSetRenderTargets(m_iCount, m_pRTVs, SharedDepthView());
}

void fxRenderToTexture::ClearTargets(bool bClearDepth, float r, float g, float b, float a) {
  const float color[4] = {r, g, b, a};
  // Clearing goes through the views, so the set need not be bound, and the viewport does not limit
  // it.
  for (uint32_t i = 0; i < m_iCount; ++i) g_pContext->ClearRenderTargetView(m_pRTVs[i], color);
  if (bClearDepth && SharedDepthView()) {
    g_pContext->ClearDepthStencilView(SharedDepthView(), gpu::CLEAR_DEPTH, 1.0f, 0);
  }
}

fxRenderTargetMap* CreateRenderTargets() {
  struct TargetDesc {
    uint32_t iCount;
    gpu::FORMAT format;
    int iSizeType;
    bool bStaging;
  };
  constexpr gpu::FORMAT kHalf = gpu::FORMAT_R16G16B16A16_FLOAT;
  // The position in the table is the id. Entry 0 is the only one with four targets, and entry 9
  // the only one with a staging texture: at 1920 x 1080 it measures 240 x 135.
  static constexpr TargetDesc kTargets[16] = {
      {4, gpu::FORMAT_R32G32B32A32_FLOAT, 0, false},
      {1, kHalf, 0, false},
      {1, kHalf, 0, false},
      {1, kHalf, 0, false},
      {1, kHalf, 0, false},
      {1, kHalf, 1, false},
      {1, kHalf, 1, false},
      {1, kHalf, 2, false},
      {1, kHalf, 2, false},
      {1, kHalf, 3, true},
      {1, kHalf, 3, false},
      {1, kHalf, 0, false},
      {1, kHalf, 1, false},
      {1, kHalf, 0, false},
      {1, kHalf, 0, false},
      {1, kHalf, 3, false},
  };
  fxRenderTargetMap* pMap = new fxRenderTargetMap();
  try {
    for (int iId = 0; iId < 16; ++iId) {
      // The new set is constructed before [] inserts its key, so a constructor that throws leaves
      // no null entry. Each constructor also binds its set, so id 15 is still bound after the loop
      // and callers must bind what they draw to.
      const TargetDesc& d = kTargets[iId];
      (*pMap)[iId] = new fxRenderToTexture(d.iCount, d.bStaging, d.iSizeType, d.format);
    }
  } catch (...) {
    ReleaseRenderTargets(pMap);
    throw;
  }
  return pMap;
}

void ReleaseRenderTargets(fxRenderTargetMap*& pMap) {
  if (!pMap) return;
  // Looking up an unknown id with [] leaves a null entry, which delete accepts.
  for (auto& [iId, pTarget] : *pMap) delete pTarget;
  delete pMap;
  pMap = nullptr;
}
