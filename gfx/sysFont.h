#pragma once
// The status-text font: multi-line text in "Arial" at 12 points (16 pixels at 96 dpi)
// drawn at the top-left corner of the bound target, and the status-text screen shown
// while shaders load. Drawing saves and restores the context's whole state, so the
// indices recorded by the render state manager stay true.
#include <cstdint>
#include <functional>
#include <string>

#include "gpu/gpu.h"

class sysTextRaster;

class sysFont {
public:
  // Borrows device and context and opens the face through the text rasteriser, and loads
  // its overlay shader ("font_VS.hlsl", "font_PS.hlsl" in the content folder). Never
  // throws: without a face or shader the text operations draw nothing (IsReady is false).
  sysFont(gpu::Device* pDevice, gpu::DeviceContext* pContext, const std::wstring& strFace = L"Arial");
  ~sysFont();
  sysFont(const sysFont&) = delete;
  sysFont& operator=(const sysFont&) = delete;

  // True when text can be drawn.
  bool IsReady() const;

  // Draws text (lines separated by "\n") in m_colorText, alpha-blended over the bound
  // target, with its top-left corner at the top-left pixel of the screen viewport
  // (g_pD3D11's; without it, of a viewport the size of the text). The context's state is
  // left exactly as found.
  void DrawText(const std::wstring& strText);

  // The status-text screen: clears the back buffer and the shared depth, binds the
  // screen, draws the text and presents (uses g_pD3D11).
  void ShowStatusText(const std::wstring& strText);

  // Called with the text of every status-text screen before it is drawn (optional; lets
  // the loader's progress be followed without reading pixels).
  std::function<void(const std::wstring&)> m_onStatusText;

  gpu::Device* m_pDevice;
  gpu::DeviceContext* m_pContext;
  float m_fFontSize = 12.0f;
  uint32_t m_colorWhite = 0xFFFFFFFFu;  // colours are 0xAABBGGRR
  uint32_t m_colorText = 0xFF00FFFFu;   // opaque yellow
  uint32_t m_colorBlack = 0xFF000000u;

private:
  bool LoadShaders();
  void ReleaseObjects();

  sysTextRaster* m_pRaster = nullptr;
  gpu::VertexShader* m_pVS = nullptr;
  gpu::PixelShader* m_pPS = nullptr;
  gpu::Buffer* m_pConstants = nullptr;
  gpu::SamplerState* m_pSampler = nullptr;
  gpu::BlendState* m_pBlend = nullptr;
  gpu::RasterizerState* m_pRaster2D = nullptr;
  gpu::DepthStencilState* m_pDepthOff = nullptr;
};

extern sysFont* g_pFont;
