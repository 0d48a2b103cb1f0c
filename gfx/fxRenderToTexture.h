#pragma once
// An off-screen render-target set: one to eight textures of one size and format, each with
// a render-target view and a shader-resource view, all drawn with the one shared depth
// view (g_pRSM->m_pDSV). Sizes follow the quad sizes: 0 full screen, 1 half, 2 quarter,
// 3 eighth of g_iScreenWidth x g_iScreenHeight (the viewport keeps the unrounded size).
#include <cstdint>
#include <unordered_map>

#include "gpu/gpu.h"

class fxRenderToTexture {
public:
  static constexpr uint32_t kMaxTargets = 8;

  // Creates the set, then binds it and clears its targets to 0 and the shared depth to 1.
  // Throws sysException (HRESULT form, "fxRenderToTexture.cpp") when a texture or view
  // cannot be made; what was made is released.
  fxRenderToTexture(uint32_t iCount, bool bStaging, int iSizeType, gpu::FORMAT format);
  // Releases the staging texture, then each entry's views and texture.
  ~fxRenderToTexture();
  fxRenderToTexture(const fxRenderToTexture&) = delete;
  fxRenderToTexture& operator=(const fxRenderToTexture&) = delete;

  // Creates the textures and views for a size type (above 3: zero size).
  void Create(int iSizeType);
  // Viewport, then all m_iCount targets with the shared depth view.
  void SetAsTarget();
  // Clears each target to (r, g, b, a), and the shared depth to 1.0 when bClearDepth.
  void ClearTargets(bool bClearDepth, float r, float g, float b, float a);

  int m_iWidth = 0;
  int m_iHeight = 0;
  gpu::Viewport m_viewport;
  gpu::Texture2D* m_pTextures[kMaxTargets] = {};
  gpu::RenderTargetView* m_pRTVs[kMaxTargets] = {};
  gpu::ShaderResourceView* m_pSRVs[kMaxTargets] = {};
  gpu::Texture2D* m_pStaging = nullptr;
  gpu::FORMAT m_format = gpu::FORMAT_UNKNOWN;
  uint32_t m_iCount = 0;
  bool m_bStaging = false;

private:
  void Release();
};

// Render-target sets by id; looking up an unknown id with [] inserts and returns null.
using fxRenderTargetMap = std::unordered_map<int, fxRenderToTexture*>;

// Allocates the map and fills it with the sixteen sets 0…15 of the demo, in id order. A
// set that throws is not inserted: the sets made so far are released, the map freed, and
// the exception continues.
fxRenderTargetMap* CreateRenderTargets();

// Deletes every set and the map; sets the pointer to null. Null is fine.
void ReleaseRenderTargets(fxRenderTargetMap*& pMap);
