#pragma once
// The render state manager: every rasterizer, depth-stencil and blend state of the demo,
// created once and selected by index. A selection equal to the current one issues no
// device call, so the recorded indices are only right if every state change after start-up
// goes through the three setters. Also carries the frame constants of the 2D passes.
#include "core/sysMath.h"
#include "gfx/sysD3D11.h"
#include "gpu/gpu.h"

// Rasterizer state indices.
enum eRasterState : int {
  eRasterSolidCullNone = 0,
  eRasterSolidCullBack = 1,
  eRasterSolidCullFront = 2,
  eRasterWireCullNone = 3,
  eRasterWireCullBack = 4,
  eRasterWireCullFront = 5,
  eRasterCount = 6,
};

// Depth-stencil state indices.
enum eDepthState : int {
  eDepthOn = 0,
  eDepthReadOnly = 1,
  eDepthOff = 2,
  eDepthCount = 3,
};

// Blend state indices.
enum eBlendState : int {
  eBlendOff = 0,
  eBlendAlpha = 1,
  eBlendAdditive = 2,
  eBlendCount = 3,
};

// Blend factor passed with every blend-state change; zeroed before each change.
extern float g_vBlendFactor[4];

class sysRSM {
public:
  // Creates the twelve states on g_pDevice and selects rasterizer 1, depth 0, blend 0 on
  // g_pContext. Throws sysException (HRESULT form) when a state cannot be created; the
  // states made so far are released before the exception leaves.
  sysRSM();
  // Releases the blend states 0…2, the depth states 2…0 and the rasterizer states 5…0.
  ~sysRSM();
  sysRSM(const sysRSM&) = delete;
  sysRSM& operator=(const sysRSM&) = delete;

  // Copies the frame constants of the device owner (the values the graphics owner sets
  // right after construction): depth view, near 1.0 / far 10000.0 as given, the four ortho
  // matrices, the inverse aspect from g_iScreenHeight / g_iScreenWidth, the pixel size and
  // both viewports.
  void SetFrameConstants(const sysD3D11& d3d, float fNear, float fFar);

  void Create_RasterizerStates();
  void Create_DepthStencilStates();
  void Create_BlendStates();

  // Select a state by index; nothing is issued when the index is the current one. An
  // index outside the table records the index and issues no call.
  void SetRasterizerState(int iIndex);
  void SetDepthStencilState(int iIndex);
  void SetBlendState(int iIndex);

  // The ortho matrix of quad size 0…3 into mOut; any other size leaves mOut untouched.
  void GetOrthoMatrix(int iQuadSize, D3DXMATRIX& mOut) const;

  int m_iRasterState = eRasterSolidCullBack;
  int m_iDepthState = eDepthOn;
  int m_iBlendState = eBlendOff;
  float m_fNear = 0.0f;
  float m_fFar = 0.0f;
  gpu::DepthStencilView* m_pDSV = nullptr;  // borrowed from sysD3D11
  gpu::RasterizerState* m_pRasterStates[eRasterCount] = {};
  gpu::DepthStencilState* m_pDepthStates[eDepthCount] = {};
  gpu::BlendState* m_pBlendStates[eBlendCount] = {};
  D3DXMATRIX m_mOrtho[4];
  float m_fAspectInv = 0.0f;
  float m_fPixelWidth = 0.0f;
  float m_fPixelHeight = 0.0f;
  sysViewportInt m_viewportInt;
  gpu::Viewport m_viewport{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

private:
  void ReleaseStates();
};

extern sysRSM* g_pRSM;
