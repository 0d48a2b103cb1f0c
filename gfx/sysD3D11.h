#pragma once
// The device owner: device, immediate context, the screen's swap chain and the targets
// every frame ends in (back-buffer view, the one shared depth buffer), the default
// states, the screen viewport and the four orthographic projections of the quad sizes.
#include <cstdint>

#include "core/sysMath.h"
#include "gpu/gpu.h"

struct SDL_Window;

// The screen viewport in integers (x, y, width and height truncated toward zero).
struct sysViewportInt {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float minDepth = 0.0f;
  float maxDepth = 0.0f;
};
static_assert(sizeof(sysViewportInt) == 6 * 4);

class sysD3D11 {
public:
  sysD3D11() = default;
  ~sysD3D11();
  sysD3D11(const sysD3D11&) = delete;
  sysD3D11& operator=(const sysD3D11&) = delete;

  // Creates device, context, swap chain, depth buffer, default states, viewports and the
  // ortho matrices. A null window creates a headless swap chain of the same size (capture,
  // tests). deviceInfo selects validation; window surfaces are enabled exactly when a
  // window is given. Returns false at the first failing step; Shutdown cleans up.
  bool Initialize(bool bVsync, int iScreenWidth, int iScreenHeight, bool bFullscreen,
                  SDL_Window* hWnd, float fScreenFar, float fScreenNear,
                  const gpu::DeviceCreateInfo& deviceInfo = {});

  // Releases everything held, in reverse order of creation; leaves full screen before the
  // swap chain goes. Safe after any prefix of Initialize and when called twice.
  void Shutdown();

  // Clears the back buffer to (r, g, b, a) and the shared depth to 1.0.
  void BeginScene(float r, float g, float b, float a);

  // Presents the back buffer: sync interval 1 with v-sync, else 0.
  HRESULT Present();

  // Binds the screen: the screen viewport, the back buffer and the shared depth view.
  void SetBackBufferRenderTarget();

  bool m_bVsync = false;
  int m_iVideoMemoryMB = 0;
  char m_szVideoCardDesc[128] = {};
  gpu::SwapChain* m_pSwapChain = nullptr;
  gpu::Device* m_pDevice = nullptr;
  gpu::DeviceContext* m_pContext = nullptr;
  gpu::RenderTargetView* m_pBackBufferRTV = nullptr;
  gpu::Texture2D* m_pDepthStencilBuffer = nullptr;
  gpu::DepthStencilState* m_pDepthStencilState = nullptr;
  gpu::DepthStencilView* m_pDepthStencilView = nullptr;
  gpu::BlendState* m_pBlendState = nullptr;
  gpu::RasterizerState* m_pRasterState = nullptr;
  D3DXMATRIX m_mOrtho[4];
  int m_iScreenWidth = 0;
  int m_iScreenHeight = 0;
  float m_fPixelWidth = 0.0f;
  float m_fPixelHeight = 0.0f;
  sysViewportInt m_viewportInt;
  gpu::Viewport m_viewport;

  // Swap-chain buffer 0, the texture behind m_pBackBufferRTV (borrowed from the view), for
  // reading a finished frame back (capture, tests). Null before Initialize.
  gpu::Texture2D* GetBackBuffer() const;
};

// Process-wide, set by the graphics owner once Initialize has succeeded.
extern gpu::Device* g_pDevice;
extern gpu::DeviceContext* g_pContext;
extern sysD3D11* g_pD3D11;
