/*
 * Draws text as one textured rectangle over whatever target is bound. The constructor prepares
 * either everything or nothing, and the drawing calls rely on that. DrawText has the rasteriser
 * turn the string into an image, uploads it as a short-lived texture and draws it between saving
 * and restoring the context state. ShowStatusText wraps this in a complete frame: it clears the
 * screen, binds it, draws and presents.
 */
#include "gfx/sysFont.h"

#include <cstring>
#include <vector>

#include "gfx/ShaderBase.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysFileBytes.h"
#include "gfx/sysRelease.h"
#include "platform/sysTextRaster.h"

sysFont* g_pFont = nullptr;

namespace {

constexpr size_t kMaxShaderBytes = 1024 * 1024;

// An empty file counts as a failure, so shader creation gets at least one byte.
bool ReadShader(const std::wstring& strName, std::vector<uint8_t>* pBytes) {
  return sysReadFileBytes(ShaderObjectPath(strName), kMaxShaderBytes, pBytes) == sysFileRead::eOk && !pBytes->empty();
}

}  // namespace

sysFont::sysFont(gpu::Device* pDevice, gpu::DeviceContext* pContext, const std::wstring& strFace)
    : m_pDevice(pDevice), m_pContext(pContext) {
  std::string strError;
  m_pRaster = sysTextRaster::Create(strFace, m_fFontSize, &strError);
  // The order of the tests matters: LoadShaders uses the device without checking it. After any
  // failure everything is released, so no half-built font remains.
  if (!m_pRaster || !m_pDevice || !m_pContext || !LoadShaders()) ReleaseObjects();
}

sysFont::~sysFont() { ReleaseObjects(); }

// Three pointers are enough to test, because a failed constructor releases all objects together.
bool sysFont::IsReady() const { return m_pRaster && m_pVS && m_pPS; }

// Stops at the first failure and keeps what it has made so far; the constructor then calls
// ReleaseObjects.
bool sysFont::LoadShaders() {
  std::vector<uint8_t> vs, ps;
  if (!ReadShader(L"font_VS.hlsl", &vs) || !ReadShader(L"font_PS.hlsl", &ps)) return false;
  if (FAILED(m_pDevice->CreateVertexShader(vs.data(), vs.size(), &m_pVS))) return false;
  if (FAILED(m_pDevice->CreatePixelShader(ps.data(), ps.size(), &m_pPS))) return false;

  gpu::BufferDesc cbDesc;
  // Room for the four floats of the text rectangle. Direct3D 11 wants constant-buffer sizes in
  // multiples of 16.
  cbDesc.ByteWidth = 16;
  // Dynamic with CPU write access, since DrawText maps this buffer for each text.
  cbDesc.Usage = gpu::USAGE_DYNAMIC;
  cbDesc.BindFlags = gpu::BIND_CONSTANT_BUFFER;
  cbDesc.CPUAccessFlags = gpu::CPU_ACCESS_WRITE;
  if (FAILED(m_pDevice->CreateBuffer(cbDesc, nullptr, &m_pConstants))) return false;

  // Glyphs are drawn texel for texel, so the sampler never blends neighbouring texels.
  gpu::SamplerDesc samplerDesc;
  samplerDesc.Filter = gpu::FILTER_MIN_MAG_MIP_POINT;
  samplerDesc.AddressU = samplerDesc.AddressV = samplerDesc.AddressW = gpu::TEXTURE_ADDRESS_CLAMP;
  if (FAILED(m_pDevice->CreateSamplerState(samplerDesc, &m_pSampler))) return false;

  gpu::BlendDesc blendDesc;
  // Unlike colour, source alpha is added in full, so coverage builds up: 0.5 drawn over 0.5 gives
  // 0.5 + 0.5 * 0.5 = 0.75.
  blendDesc.RenderTarget[0] = {true,           gpu::BLEND_SRC_ALPHA, gpu::BLEND_INV_SRC_ALPHA, gpu::BLEND_OP_ADD,
                               gpu::BLEND_ONE, gpu::BLEND_INV_SRC_ALPHA, gpu::BLEND_OP_ADD,
                               gpu::COLOR_WRITE_ENABLE_ALL};
  if (FAILED(m_pDevice->CreateBlendState(blendDesc, &m_pBlend))) return false;

  gpu::RasterizerDesc rasterDesc;
  // Without culling, the winding of the two triangles does not matter.
  rasterDesc.CullMode = gpu::CULL_NONE;
  if (FAILED(m_pDevice->CreateRasterizerState(rasterDesc, &m_pRaster2D))) return false;

  gpu::DepthStencilDesc depthDesc;
  // Text appears whatever depth is stored, and leaves that depth unchanged.
  depthDesc.DepthEnable = false;
  depthDesc.DepthWriteMask = gpu::DEPTH_WRITE_MASK_ZERO;
  if (FAILED(m_pDevice->CreateDepthStencilState(depthDesc, &m_pDepthOff))) return false;
  return true;
}

void sysFont::ReleaseObjects() {
  SafeRelease(m_pDepthOff);
  SafeRelease(m_pRaster2D);
  SafeRelease(m_pBlend);
  SafeRelease(m_pSampler);
  SafeRelease(m_pConstants);
  SafeRelease(m_pPS);
  SafeRelease(m_pVS);
  delete m_pRaster;
  m_pRaster = nullptr;
}

void sysFont::DrawText(const std::wstring& strText) {
  if (!IsReady()) return;
  sysTextImage image;
  // An empty image is skipped here because a texture cannot have zero width or height.
  if (!m_pRaster->Render(strText, m_colorText, &image) || image.iWidth == 0 || image.iHeight == 0) return;

  gpu::Texture2DDesc texDesc;
  texDesc.Width = static_cast<uint32_t>(image.iWidth);
  texDesc.Height = static_cast<uint32_t>(image.iHeight);
  texDesc.MipLevels = 1;
  texDesc.Format = gpu::FORMAT_R8G8B8A8_UNORM;
  // An immutable texture must receive its pixels at creation, which is why init is filled first.
  texDesc.Usage = gpu::USAGE_IMMUTABLE;
  texDesc.BindFlags = gpu::BIND_SHADER_RESOURCE;
  gpu::SubresourceData init;
  init.pSysMem = image.rgba.data();
  // Rows are packed without padding at four bytes a pixel, so a 300-pixel line takes 1200 bytes.
  init.SysMemPitch = texDesc.Width * 4;
  gpu::Texture2D* pTexture = nullptr;
  gpu::ShaderResourceView* pView = nullptr;
  if (FAILED(m_pDevice->CreateTexture2D(texDesc, &init, &pTexture))) return;
  const HRESULT hrView = m_pDevice->CreateShaderResourceView(pTexture, nullptr, &pView);
  // The view holds its own reference to the texture, so releasing the view later frees both.
  pTexture->Release();
  if (FAILED(hrView)) return;

  // If this fallback stays in use, the viewport is exactly as large as the text and the rectangle
  // below fills it from -1 to 1.
  gpu::Viewport viewport = {0.0f, 0.0f, static_cast<float>(image.iWidth), static_cast<float>(image.iHeight), 0.0f,
                            1.0f};
  if (g_pD3D11 && g_pD3D11->m_viewport.Width > 0.0f && g_pD3D11->m_viewport.Height > 0.0f) {
    viewport = g_pD3D11->m_viewport;
  }

  // Saved before the first state change. If saving fails, nothing is drawn, since the caller's
  // state could not be put back.
  gpu::StateBlock* pSaved = nullptr;
  if (FAILED(m_pContext->SaveState(&pSaved))) {
    pView->Release();
    return;
  }

  gpu::MappedSubresource mapped;
  if (SUCCEEDED(m_pContext->Map(m_pConstants, 0, gpu::MAP_WRITE_DISCARD, 0, &mapped))) {
    // The text's rectangle in clip space: whole pixels from the top-left corner.
    const float rect[4] = {-1.0f, 1.0f, -1.0f + 2.0f * static_cast<float>(image.iWidth) / viewport.Width,
                           1.0f - 2.0f * static_cast<float>(image.iHeight) / viewport.Height};
    // For a text of 192 x 54 in a 1920 x 1080 viewport, rect holds left -1, top 1, right -0.8 and
    // bottom 0.9.
    std::memcpy(mapped.pData, rect, sizeof(rect));
    m_pContext->Unmap(m_pConstants, 0);

    const float blendFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // No vertex buffer is used: the vertex shader gets just the vertex index and the rectangle,
    // and six vertices make two triangles.
    m_pContext->IASetInputLayout(nullptr);
    m_pContext->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    m_pContext->VSSetShader(m_pVS);
    // A geometry shader left over from scene drawing would otherwise process these triangles too.
    m_pContext->GSSetShader(nullptr);
    m_pContext->PSSetShader(m_pPS);
    m_pContext->VSSetConstantBuffers(0, 1, &m_pConstants);
    m_pContext->PSSetShaderResources(0, 1, &pView);
    m_pContext->PSSetSamplers(0, 1, &m_pSampler);
    m_pContext->RSSetState(m_pRaster2D);
    m_pContext->RSSetViewports(1, &viewport);
    m_pContext->OMSetDepthStencilState(m_pDepthOff, 0);
    m_pContext->OMSetBlendState(m_pBlend, blendFactor, 0xFFFFFFFFu);
    m_pContext->Draw(6, 0);
  }
  // Stands outside the Map branch so that a failed Map also restores the state and releases both
  // objects.
  m_pContext->RestoreState(pSaved);
  pSaved->Release();
  pView->Release();
}

void sysFont::ShowStatusText(const std::wstring& strText) {
  // Runs before the device check, so listeners get the text even when there is no screen to draw
  // on.
  if (m_onStatusText) m_onStatusText(strText);
  if (!g_pD3D11 || !g_pD3D11->m_pBackBufferRTV || !g_pD3D11->m_pContext) return;
  gpu::DeviceContext* pContext = g_pD3D11->m_pContext;
  const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Clearing and binding go through g_pD3D11's context, but DrawText uses m_pContext; the two must
  // be the same for the text to land on this screen.
  pContext->ClearRenderTargetView(g_pD3D11->m_pBackBufferRTV, black);
  pContext->ClearDepthStencilView(g_pD3D11->m_pDepthStencilView, gpu::CLEAR_DEPTH, 1.0f, 0);
  pContext->RSSetViewports(1, &g_pD3D11->m_viewport);
  // DrawText restores the state set here, so the back buffer and screen viewport remain bound
  // after this function returns.
  pContext->OMSetRenderTargets(1, &g_pD3D11->m_pBackBufferRTV, g_pD3D11->m_pDepthStencilView);
  DrawText(strText);
  // Presents even if DrawText drew nothing; the screen is then simply blank.
  g_pD3D11->Present();
}
