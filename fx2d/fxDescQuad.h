#pragma once
// The quad descriptor: what one screen-aligned quad looks like (corners in per cent of its
// target, texture coordinates, the vertex parameter every vertex carries, blend, alpha and
// flag) and the four quad sizes. MakeDescQuad fills it for the numbered descriptor types;
// BuildQuadVertices turns it into the six vertices of the quad's two triangles.
#include <array>
#include <string>

#include "gfx/ShaderBase.h"

struct fxDescQuad {
  // Quad sizes: full screen, half, quarter and eighth of its side (the names count the
  // fraction of the screen's area).
  enum eSizeQuad : int {
    eSizeQuad_1 = 0,
    eSizeQuad_4 = 1,
    eSizeQuad_16 = 2,
    eSizeQuad_64 = 3,
  };

  // Corner order of m_fCorners and m_fTexCoords.
  enum eCorner : int { eTopLeft = 0, eTopRight = 1, eBottomLeft = 2, eBottomRight = 3 };

  std::wstring m_strTexture;                             // content texture, empty = none
  float m_f4VertexParam[4] = {1.0f, 0.0f, 1.0f, 0.5f};  // second vertex attribute, unchanged
  uint8_t m_iBlend = 0;                                  // blend-state index of an fx2dQuad
  float m_fAlpha = 0.5f;                                 // initial alpha of the quad
  uint8_t m_iFlag = 0;                                   // fourth value of the quad shader's block
  float m_fCorners[4][2] = {};                           // (x, y) in per cent, y downwards
  float m_fTexCoords[4][2] = {};                         // (u, v) of the same corners
};

// The descriptor of a numbered type; types without an entry give the defaults (all
// corners at 0: a degenerate, invisible quad).
fxDescQuad MakeDescQuad(int iType);

// Side factor of a quad size (1, 0.5, 0.25, 0.125); sizes outside 0…3 give 1.
float QuadSizeFactor(int iQuadSize);

// The six vertices of a quad of iQuadSize on a iScreenWidth × iScreenHeight screen, in the
// triangle order (top-left, bottom-right, bottom-left), (top-left, top-right,
// bottom-right). A corner (px, py) in per cent becomes x = px·(W/100)·f − (W/2)·f,
// y = (H/2)·f − py·(H/100)·f: the centred, y-up space of the quad size's ortho projection.
std::array<sysVertex2D, 6> BuildQuadVertices(const fxDescQuad& desc, int iQuadSize, int iScreenWidth,
                                             int iScreenHeight);
