/*
 * Turns a numbered quad type into a descriptor and a descriptor into six vertices. MakeDescQuad
 * layers its settings: the listed base first, then overlay values or a smaller rectangle, then
 * texture and flag, so later calls overwrite earlier ones. BuildQuadVertices scales the percentage
 * corners to pixels, centres them and flips y to point upwards.
 */
#include "fx2d/fxDescQuad.h"

namespace {

void SetCorners(fxDescQuad& d, float x0, float y0, float x1, float y1) {
  d.m_fCorners[fxDescQuad::eTopLeft][0] = x0;
  d.m_fCorners[fxDescQuad::eTopLeft][1] = y0;
  d.m_fCorners[fxDescQuad::eTopRight][0] = x1;
  d.m_fCorners[fxDescQuad::eTopRight][1] = y0;
  d.m_fCorners[fxDescQuad::eBottomLeft][0] = x0;
  d.m_fCorners[fxDescQuad::eBottomLeft][1] = y1;
  d.m_fCorners[fxDescQuad::eBottomRight][0] = x1;
  d.m_fCorners[fxDescQuad::eBottomRight][1] = y1;
}

void SetVertexParam(fxDescQuad& d, float x, float y, float z, float w) {
  d.m_f4VertexParam[0] = x;
  d.m_f4VertexParam[1] = y;
  d.m_f4VertexParam[2] = z;
  d.m_f4VertexParam[3] = w;
}

// What every listed type starts from: the whole target, the whole texture, opaque.
void SetListedBase(fxDescQuad& d) {
  // This also replaces the descriptor's own defaults, notably alpha, which drops from 0.5 to 0; a
  // case that wants half alpha has to set it again afterwards.
  SetCorners(d, 0.0f, 0.0f, 100.0f, 100.0f);
  const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  for (int i = 0; i < 4; ++i) {
    d.m_fTexCoords[i][0] = uv[i][0];
    d.m_fTexCoords[i][1] = uv[i][1];
  }
  SetVertexParam(d, 1.0f, 0.0f, 1.0f, 0.0f);
  d.m_iBlend = 0;
  d.m_fAlpha = 0.0f;
  d.m_iFlag = 0;
}

// The overlay types share a white vertex parameter, alpha blending and half alpha.
void SetOverlay(fxDescQuad& d, float r, float g, float b) {
  // Has to run after SetListedBase, which would otherwise reset these three fields. Type 9 passes
  // 0, 0, 0 as the colour and the other overlays pass 1, 1, 1.
  SetVertexParam(d, r, g, b, 0.0f);
  d.m_iBlend = 1;
  d.m_fAlpha = 0.5f;
}

}  // namespace

fxDescQuad MakeDescQuad(int iType) {
  fxDescQuad d;
  switch (iType) {
    case 0: case 3: case 4: case 5: case 7:
      SetListedBase(d);
      break;
    case 1:
      SetListedBase(d);
      d.m_strTexture = L"loading.png";
      break;
    case 2:
      SetListedBase(d);
      d.m_strTexture = L"test.jpg";
      break;
    case 6:
      SetListedBase(d);
      d.m_strTexture = L"ssaonoise.png";
      SetVertexParam(d, 1.0f, 1.0f, 1.0f, 0.0f);
      d.m_fAlpha = 0.5f;
      break;
    case 8:
      SetListedBase(d);
      d.m_iBlend = 1;
      d.m_fAlpha = 0.5f;
      break;
    case 9:
      SetListedBase(d);
      SetOverlay(d, 0.0f, 0.0f, 0.0f);
      break;
    case 10: case 11:
      SetListedBase(d);
      SetOverlay(d, 1.0f, 1.0f, 1.0f);
      break;
    case 12:
      SetListedBase(d);
      SetOverlay(d, 1.0f, 1.0f, 1.0f);
      d.m_strTexture = L"radial.png";
      d.m_iFlag = 1;
      break;
    case 15:
      SetListedBase(d);
      // Types 15 to 18 are boxes a quarter of the target wide and high, inset by 5 per cent, going
      // clockwise from the top left. Each still shows the whole texture.
      SetCorners(d, 5.0f, 5.0f, 30.0f, 30.0f);
      break;
    case 16:
      SetListedBase(d);
      SetCorners(d, 70.0f, 5.0f, 95.0f, 30.0f);
      break;
    case 17:
      SetListedBase(d);
      SetCorners(d, 70.0f, 70.0f, 95.0f, 95.0f);
      break;
    case 18:
      SetListedBase(d);
      SetCorners(d, 5.0f, 70.0f, 30.0f, 95.0f);
      break;
    case 19:
      SetListedBase(d);
      SetOverlay(d, 1.0f, 1.0f, 1.0f);
      d.m_strTexture = L"vexal.png";
      d.m_iFlag = 1;
      break;
    // Unlisted numbers such as 13, 14 or 20 skip the base too, so they keep alpha 0.5 as well as
    // the zero corners.
    default:
      break;
  }
  return d;
}

float QuadSizeFactor(int iQuadSize) {
  switch (iQuadSize) {
    case fxDescQuad::eSizeQuad_4: return 0.5f;
    case fxDescQuad::eSizeQuad_16: return 0.25f;
    case fxDescQuad::eSizeQuad_64: return 0.125f;
    // Full size takes this path as well, having no case of its own.
    default: return 1.0f;
  }
}

std::array<sysVertex2D, 6> BuildQuadVertices(const fxDescQuad& desc, int iQuadSize, int iScreenWidth,
                                             int iScreenHeight) {
  const float f = QuadSizeFactor(iQuadSize);
  const float w = static_cast<float>(iScreenWidth);
  const float h = static_cast<float>(iScreenHeight);
  // Both triangles run clockwise with y upwards; reversing just one would make culling treat the
  // two halves of the quad differently.
  static constexpr int kOrder[6] = {fxDescQuad::eTopLeft,    fxDescQuad::eBottomRight,
                                    fxDescQuad::eBottomLeft, fxDescQuad::eTopLeft,
                                    fxDescQuad::eTopRight,   fxDescQuad::eBottomRight};
  std::array<sysVertex2D, 6> v{};
  for (int i = 0; i < 6; ++i) {
    const int c = kOrder[i];
    const float px = desc.m_fCorners[c][0];
    const float py = desc.m_fCorners[c][1];
    // Example for type 16's top-left corner (70, 5) at half size on 1920 × 1080: x = 70·19.2·0.5 −
    // 960·0.5 = 192 and y = 540·0.5 − 5·10.8·0.5 = 243.
    v[i].position[0] = px * (w / 100.0f) * f - (w / 2.0f) * f;
    v[i].position[1] = (h / 2.0f) * f - py * (h / 100.0f) * f;
    v[i].position[2] = 1.0f;
    // All six vertices carry the same four values, so interpolation across the quad leaves them
    // constant.
    for (int k = 0; k < 4; ++k) v[i].color[k] = desc.m_f4VertexParam[k];
    v[i].texcoord[0] = desc.m_fTexCoords[c][0];
    v[i].texcoord[1] = desc.m_fTexCoords[c][1];
  }
  return v;
}
