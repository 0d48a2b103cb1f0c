/*
 * Brings up the graphics device and the screen, and takes them down again. Initialize works in
 * dependency order: device and context, swap chain, back-buffer view, depth buffer, then the
 * default states, which it binds as it goes. A failing step returns at once and leaves the earlier
 * objects in the members for Shutdown to release. A frame then runs from BeginScene through
 * SetBackBufferRenderTarget, when other targets were bound in between, to Present.
 */
#include "gfx/sysD3D11.h"

#include <algorithm>
#include <cstring>

#include "gfx/sysRelease.h"

// Only defined here: Initialize and Shutdown work on the members and leave these alone, so the
// code that sets them must also reset them.
gpu::Device* g_pDevice = nullptr;
gpu::DeviceContext* g_pContext = nullptr;
sysD3D11* g_pD3D11 = nullptr;

// Shutdown may already have been called by hand; the members it nulls make this second call
// harmless.
sysD3D11::~sysD3D11() { Shutdown(); }

bool sysD3D11::Initialize(bool bVsync, int iScreenWidth, int iScreenHeight, bool bFullscreen,
                          SDL_Window* hWnd, float fScreenFar, float fScreenNear,
                          const gpu::DeviceCreateInfo& deviceInfo) {
  m_bVsync = bVsync;
  m_iScreenWidth = iScreenWidth;
  m_iScreenHeight = iScreenHeight;
  // Beyond being useless for a swap chain, a zero size would divide by zero in the pixel sizes
  // further down.
  if (iScreenWidth <= 0 || iScreenHeight <= 0) return false;

  // The first adapter's name and memory, for information only: the device itself is made
  // on whichever device the gpu layer prefers.
  gpu::AdapterInfo adapter;
  if (FAILED(gpu::GetAdapterInfo(0, &adapter))) return false;
  // Shifting by 20 turns bytes into megabytes: 8589934592 becomes 8192.
  m_iVideoMemoryMB = static_cast<int>(adapter.DedicatedVideoMemory >> 20);
  // At most 127 bytes are copied, which leaves room for the terminating zero.
  size_t iDescLength = std::min(adapter.Description.size(), sizeof(m_szVideoCardDesc) - 1);
  // A cut inside a multi-byte character would leave half of it: end before that character.
  if (iDescLength < adapter.Description.size()) {
    // Tests the first byte left out. In UTF-8 a byte of the form 10xxxxxx continues a character,
    // so the cut moves back until it stands before a lead byte. With a three-byte character at 126
    // to 128, the length goes from 127 to 126 and the character is dropped whole.
    while (iDescLength > 0 && (static_cast<unsigned char>(adapter.Description[iDescLength]) & 0xC0) == 0x80) {
      --iDescLength;
    }
  }
  std::memcpy(m_szVideoCardDesc, adapter.Description.data(), iDescLength);
  m_szVideoCardDesc[iDescLength] = '\0';

  // Works on a copy, since the caller's settings are const and the surface flag depends on the
  // window.
  gpu::DeviceCreateInfo info = deviceInfo;
  info.EnableWindowSurfaces = hWnd != nullptr;
  if (FAILED(gpu::CreateDevice(info, &m_pDevice, &m_pContext))) return false;

  gpu::SwapChainDesc swapDesc;
  swapDesc.Width = static_cast<uint32_t>(iScreenWidth);
  swapDesc.Height = static_cast<uint32_t>(iScreenHeight);
  swapDesc.Format = gpu::FORMAT_R8G8B8A8_UNORM;
  // With v-sync off, 0/1 leaves the rate unspecified. Waiting for the display is decided by the
  // interval passed in Present.
  swapDesc.RefreshRateNumerator = bVsync ? 60 : 0;
  swapDesc.RefreshRateDenominator = 1;
  swapDesc.BufferCount = 1;
  swapDesc.Windowed = !bFullscreen;
  const HRESULT hrSwap = hWnd ? m_pDevice->CreateSwapChain(hWnd, swapDesc, &m_pSwapChain)
                              : m_pDevice->CreateHeadlessSwapChain(swapDesc, &m_pSwapChain);
  if (FAILED(hrSwap)) return false;

  gpu::Texture2D* pBackBuffer = nullptr;
  if (FAILED(m_pSwapChain->GetBuffer(0, &pBackBuffer))) return false;
  const HRESULT hrRTV = m_pDevice->CreateRenderTargetView(pBackBuffer, nullptr, &m_pBackBufferRTV);
  // GetBuffer handed out a reference, and the view keeps its own. Releasing before the result is
  // checked covers both success and failure.
  pBackBuffer->Release();
  if (FAILED(hrRTV)) return false;

  gpu::Texture2DDesc depthDesc;
  // The same size as the back buffer, as the two are bound together.
  depthDesc.Width = swapDesc.Width;
  depthDesc.Height = swapDesc.Height;
  depthDesc.MipLevels = 1;
  depthDesc.ArraySize = 1;
  depthDesc.Format = gpu::FORMAT_D24_UNORM_S8_UINT;
  depthDesc.Usage = gpu::USAGE_DEFAULT;
  depthDesc.BindFlags = gpu::BIND_DEPTH_STENCIL;
  if (FAILED(m_pDevice->CreateTexture2D(depthDesc, nullptr, &m_pDepthStencilBuffer))) return false;

  gpu::DepthStencilDesc dsDesc;
  dsDesc.DepthEnable = true;
  dsDesc.DepthWriteMask = gpu::DEPTH_WRITE_MASK_ALL;
  dsDesc.DepthFunc = gpu::COMPARISON_LESS;
  dsDesc.StencilEnable = true;
  dsDesc.StencilReadMask = 0xFF;
  dsDesc.StencilWriteMask = 0xFF;
  // The stencil test always passes, and the value changes only where the depth test fails: front
  // faces add one, back faces subtract one.
  dsDesc.FrontFace = {gpu::STENCIL_OP_KEEP, gpu::STENCIL_OP_INCR, gpu::STENCIL_OP_KEEP, gpu::COMPARISON_ALWAYS};
  dsDesc.BackFace = {gpu::STENCIL_OP_KEEP, gpu::STENCIL_OP_DECR, gpu::STENCIL_OP_KEEP, gpu::COMPARISON_ALWAYS};
  if (FAILED(m_pDevice->CreateDepthStencilState(dsDesc, &m_pDepthStencilState))) return false;
  // The reference value 1 has no effect with these settings, because the comparison always passes
  // and no operation writes the reference.
  m_pContext->OMSetDepthStencilState(m_pDepthStencilState, 1);

  gpu::DepthStencilViewDesc dsvDesc;
  dsvDesc.Format = gpu::FORMAT_D24_UNORM_S8_UINT;
  dsvDesc.MipSlice = 0;
  if (FAILED(m_pDevice->CreateDepthStencilView(m_pDepthStencilBuffer, &dsvDesc, &m_pDepthStencilView))) {
    return false;
  }

  gpu::BlendDesc blendDesc;
  blendDesc.AlphaToCoverageEnable = false;
  blendDesc.IndependentBlendEnable = false;
  // Colour is mixed by source alpha: at 0.25, a quarter of the new colour is added to three
  // quarters of the old. Alpha is not mixed; the source value replaces the target's.
  blendDesc.RenderTarget[0] = {true,
                               gpu::BLEND_SRC_ALPHA,
                               gpu::BLEND_INV_SRC_ALPHA,
                               gpu::BLEND_OP_ADD,
                               gpu::BLEND_ONE,
                               gpu::BLEND_ZERO,
                               gpu::BLEND_OP_ADD,
                               gpu::COLOR_WRITE_ENABLE_ALL};
  if (FAILED(m_pDevice->CreateBlendState(blendDesc, &m_pBlendState))) return false;
  const float blendFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // No blend option above uses the constant factor, so zeros will do. The mask enables all
  // samples.
  m_pContext->OMSetBlendState(m_pBlendState, blendFactor, 0xFFFFFFFFu);

  m_pContext->OMSetRenderTargets(1, &m_pBackBufferRTV, m_pDepthStencilView);

  gpu::RasterizerDesc rasterDesc;
  rasterDesc.FillMode = gpu::FILL_SOLID;
  rasterDesc.CullMode = gpu::CULL_BACK;
  // Clockwise triangles count as front-facing, so counter-clockwise ones are culled.
  rasterDesc.FrontCounterClockwise = false;
  rasterDesc.DepthBias = 0;
  rasterDesc.DepthBiasClamp = 0.0f;
  rasterDesc.SlopeScaledDepthBias = 0.0f;
  rasterDesc.DepthClipEnable = true;
  rasterDesc.ScissorEnable = false;
  rasterDesc.MultisampleEnable = false;
  rasterDesc.AntialiasedLineEnable = true;
  if (FAILED(m_pDevice->CreateRasterizerState(rasterDesc, &m_pRasterState))) return false;
  m_pContext->RSSetState(m_pRasterState);

  const float fWidth = static_cast<float>(iScreenWidth);
  const float fHeight = static_cast<float>(iScreenHeight);
  m_viewport = {0.0f, 0.0f, fWidth, fHeight, 0.0f, 1.0f};
  m_pContext->RSSetViewports(1, &m_viewport);
  m_viewportInt = {static_cast<int32_t>(m_viewport.TopLeftX), static_cast<int32_t>(m_viewport.TopLeftY),
                   static_cast<uint32_t>(m_viewport.Width), static_cast<uint32_t>(m_viewport.Height),
                   m_viewport.MinDepth, m_viewport.MaxDepth};

  // The step from one pixel to the next in 0 to 1 texture coordinates; a width of 1280 gives
  // 0.00078125.
  m_fPixelWidth = 1.0f / fWidth;
  m_fPixelHeight = 1.0f / fHeight;

  // The same four scales as in fxRenderToTexture::Create; they must stay in step, so that a quad
  // of size i fills a target of size type i. Note the argument order: this function takes far
  // before near, D3DXMatrixOrthoLH near before far.
  const float scales[4] = {1.0f, 0.5f, 0.25f, 0.125f};
  for (int i = 0; i < 4; ++i) {
    D3DXMatrixOrthoLH(&m_mOrtho[i], fWidth * scales[i], fHeight * scales[i], fScreenNear, fScreenFar);
  }
  return true;
}

void sysD3D11::Shutdown() {
  SafeRelease(m_pRasterState);
  SafeRelease(m_pBlendState);
  SafeRelease(m_pDepthStencilView);
  SafeRelease(m_pDepthStencilState);
  SafeRelease(m_pDepthStencilBuffer);
  SafeRelease(m_pBackBufferRTV);
  // The display mode must come back before the window goes; the swap chain is released
  // before the device here because it was made by it.
  if (m_pSwapChain) {
    // DXGI does not allow a swap chain to be released while it is in full-screen mode.
    m_pSwapChain->SetFullscreenState(false);
    SafeRelease(m_pSwapChain);
  }
  // The context is borrowed from the device and goes with it.
  m_pContext = nullptr;
  if (m_pDevice) {
    m_pDevice->WaitIdle();
    SafeRelease(m_pDevice);
  }
}

// Clears without binding anything, so whichever targets were bound stay bound. Stencil values are
// left as they are.
void sysD3D11::BeginScene(float r, float g, float b, float a) {
  const float color[4] = {r, g, b, a};
  m_pContext->ClearRenderTargetView(m_pBackBufferRTV, color);
  m_pContext->ClearDepthStencilView(m_pDepthStencilView, gpu::CLEAR_DEPTH, 1.0f, 0);
}

HRESULT sysD3D11::Present() { return m_pSwapChain->Present(m_bVsync ? 1 : 0, 0); }

// Needed after drawing to an off-screen set, which leaves its own viewport and targets on the
// context.
void sysD3D11::SetBackBufferRenderTarget() {
  m_pContext->RSSetViewports(1, &m_viewport);
  m_pContext->OMSetRenderTargets(1, &m_pBackBufferRTV, m_pDepthStencilView);
}

gpu::Texture2D* sysD3D11::GetBackBuffer() const {
  if (!m_pBackBufferRTV) return nullptr;
  // The cast holds because Initialize made this view on swap-chain buffer 0, a 2D texture. Callers
  // must not release the result.
  return static_cast<gpu::Texture2D*>(m_pBackBufferRTV->GetResource());
}
