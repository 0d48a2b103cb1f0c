#pragma once
// The two quad classes every full-screen pass is built from. fx2dBase holds the geometry
// (six vertices, six 32-bit indices) and the few values the quad shader reads;
// fx2dQuadFullscreen covers its whole target and is the base of the effects and shared
// quads; fx2dQuad is a textured overlay with an alpha animated on the demo clock.
#include <cstdint>

#include "core/sysCurve.h"
#include "core/sysMath.h"
#include "fx2d/fxDescQuad.h"
#include "gfx/ShaderFamily.h"
#include "gpu/gpu.h"

// What every quad shares. Owns its two buffers; the texture is borrowed.
class fx2dBase {
public:
  fx2dBase() = default;
  virtual ~fx2dBase();
  fx2dBase(const fx2dBase&) = delete;
  fx2dBase& operator=(const fx2dBase&) = delete;

  gpu::Buffer* m_pVertexBuffer = nullptr;
  gpu::Buffer* m_pIndexBuffer = nullptr;
  uint8_t m_bTextured = 0;
  uint8_t m_iBlend = 0;
  float m_fAlpha = 0.0f;
  uint8_t m_iFlag = 0;
  int m_iVertexCount = 6;
  int m_iIndexCount = 6;
  gpu::ShaderResourceView* m_pTexture = nullptr;

protected:
  // Builds the six vertices of desc at iQuadSize and both buffers on g_pDevice; false
  // when a buffer cannot be made (nothing is kept then).
  bool BuildGeometry(const fxDescQuad& desc, int iQuadSize);
  // Binds both buffers and the triangle-list topology on g_pContext.
  void BindGeometry() const;
  void ReleaseGeometry();
};

// A quad covering its whole target.
class fx2dQuadFullscreen : public fx2dBase {
public:
  fx2dQuadFullscreen();

  // Stores size and type, takes MakeDescQuad(iType) and builds the geometry; false when
  // a buffer cannot be made. (Type first: the effects' virtual Create takes size first.)
  bool Create(int iType, int iQuadSize);
  // Identity world and view, the geometry bound, rasterizer 0, depth 2 and blend 0
  // (each only when it is not current).
  void Prepare();
  // The ortho projection of the quad's size.
  D3DXMATRIX Projection() const;

  float m_fWidth = 0.0f;
  float m_fHeight = 0.0f;
  D3DXMATRIX m_mWorld;
  D3DXMATRIX m_mView;
  int m_iQuadSize = 4;
  int m_iDescType = 20;
  fxDescQuad m_desc;
  float m_fAudioValue = 0.0f;        // held audio level of the kaleidoscope draw
  int64_t m_llAudioSampleTime = 0;   // demo time of its last sample
};

// The value record of an overlay's alpha key.
struct fx2dAlphaKey {
  float fAlphaFrom = 0.0f;
  float fAlphaTo = 0.0f;
};

// A textured overlay quad drawn with the quad shader and its own blend state.
class fx2dQuad : public fx2dBase {
public:
  fx2dQuad() = default;

  // Geometry as for full-screen quads, then the descriptor's texture (an empty name or one
  // the texture manager cannot load leaves it empty), blend, alpha and flag, textured 1,
  // and the quad shader. False when a buffer cannot be made or there is no quad shader.
  bool Create(int iType, int iQuadSize);
  // Appends an alpha key: mode, closed window [start, end] in demo ms, alpha from → to.
  void AddAlphaKey(int32_t iMode, int64_t llStart, int64_t llEnd, float fFrom, float fTo);
  // True while a key window contains the current demo time; then alpha takes the key's
  // value. Otherwise false, and alpha keeps its last value.
  bool Animate();
  // Geometry, rasterizer 0, depth 2, the quad's blend index, block (textured, blend,
  // alpha, flag) and the texture to the quad shader.
  void Draw();

  sysCurveOf<fx2dAlphaKey> m_alphaTrack;
  int m_iQuadSize = 0;
  int m_iDescType = 0;
  fxDescQuad m_desc;
  ShaderQuad* m_pShader = nullptr;
};

// Identity matrix (world and view of every quad).
D3DXMATRIX IdentityMatrix();

// 32-bit words of a parameter block: floats and ints side by side, as the shaders read
// them.
union fxParam {
  float f;
  int32_t i;
  uint32_t u;
};
static_assert(sizeof(fxParam) == 4);
inline fxParam ParamF(float f) { fxParam p; p.f = f; return p; }
inline fxParam ParamI(int32_t i) { fxParam p; p.i = i; return p; }
