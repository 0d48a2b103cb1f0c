// Quad descriptors and the per-cent corner geometry.
#include <gtest/gtest.h>

#include "fx2d/fxDescQuad.h"

namespace {

// Checks quad descriptors and the vertices built from them against tables of expected values. A
// type number goes to MakeDescQuad, and the resulting descriptor goes with a size index and the
// screen dimensions to BuildQuadVertices, which returns six vertices forming two triangles. The
// corner tests compare positions and texture coordinates in that vertex order, while the
// descriptor tests read the fields straight after MakeDescQuad. The tests share no state, so a new
// type or size needs just another table row.
struct CornerCase {
  int type;
  int size;
  int w, h;
  float left, top, right, bottom;  // ortho-space x/y of the corners
};

// The factor f is 1 for size 0 and halves with each size step. Type 15 at 1280 × 720 has its left
// edge at 5 · 12.8 − 640 = −576 and its top at 360 − 5 · 7.2 = 324. Size 3 at 1024 × 768 gives a
// half width of 512 / 8 = 64.
TEST(QuadGeometry, CornersFollowThePerCentFormula) {
  const CornerCase cases[] = {
      // x = px·(W/100)·f − (W/2)·f, y = (H/2)·f − py·(H/100)·f
      {15, 0, 1280, 720, -576.0f, 324.0f, -256.0f, 144.0f},  // 5 % … 30 % of the screen
      {16, 0, 1280, 720, 256.0f, 324.0f, 576.0f, 144.0f},
      {17, 0, 1280, 720, 256.0f, -144.0f, 576.0f, -324.0f},
      {18, 0, 1280, 720, -576.0f, -144.0f, -256.0f, -324.0f},
      {0, 0, 1280, 720, -640.0f, 360.0f, 640.0f, -360.0f},
      {0, 3, 1024, 768, -64.0f, 48.0f, 64.0f, -48.0f},  // eighth size: 128 × 96
      {3, 1, 800, 600, -200.0f, 150.0f, 200.0f, -150.0f},
  };
  for (const CornerCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " size " << c.size);
    const auto v = BuildQuadVertices(MakeDescQuad(c.type), c.size, c.w, c.h);
    // Triangles (TL, BR, BL) and (TL, TR, BR).
    const float expected[6][2] = {{c.left, c.top},     {c.right, c.bottom}, {c.left, c.bottom},
                                  {c.left, c.top},     {c.right, c.top},    {c.right, c.bottom}};
    for (int i = 0; i < 6; ++i) {
      EXPECT_FLOAT_EQ(v[i].position[0], expected[i][0]) << "vertex " << i;
      EXPECT_FLOAT_EQ(v[i].position[1], expected[i][1]) << "vertex " << i;
      EXPECT_FLOAT_EQ(v[i].position[2], 1.0f);
    }
  }
}

TEST(QuadGeometry, VerticesCarryTexCoordsAndVertexParameter) {
  const auto v = BuildQuadVertices(MakeDescQuad(12), 0, 640, 360);
  // Same vertex order as the positions: TL, BR, BL, then TL, TR, BR, with v growing downwards.
  const float uv[6][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(v[i].texcoord[0], uv[i][0]);
    EXPECT_FLOAT_EQ(v[i].texcoord[1], uv[i][1]);
    // The vertex colour carries the descriptor's m_f4VertexParam, which is {1, 1, 1, 0} for type
    // 12.
    EXPECT_FLOAT_EQ(v[i].color[0], 1.0f);
    EXPECT_FLOAT_EQ(v[i].color[3], 0.0f);
  }
}

struct DescCase {
  int type;
  const wchar_t* texture;
  float param[4];
  int blend;
  float alpha;
  int flag;
};

TEST(DescQuad, TypesOfTheTable) {
  const DescCase cases[] = {
      {0, L"", {1, 0, 1, 0}, 0, 0.0f, 0},
      {1, L"loading.png", {1, 0, 1, 0}, 0, 0.0f, 0},
      {2, L"test.jpg", {1, 0, 1, 0}, 0, 0.0f, 0},
      {6, L"ssaonoise.png", {1, 1, 1, 0}, 0, 0.5f, 0},
      {7, L"", {1, 0, 1, 0}, 0, 0.0f, 0},
      {8, L"", {1, 0, 1, 0}, 1, 0.5f, 0},
      {9, L"", {0, 0, 0, 0}, 1, 0.5f, 0},
      {10, L"", {1, 1, 1, 0}, 1, 0.5f, 0},
      {12, L"radial.png", {1, 1, 1, 0}, 1, 0.5f, 1},
      {15, L"", {1, 0, 1, 0}, 0, 0.0f, 0},
      {19, L"vexal.png", {1, 1, 1, 0}, 1, 0.5f, 1},
  };
  for (const DescCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    const fxDescQuad d = MakeDescQuad(c.type);
    EXPECT_EQ(d.m_strTexture, c.texture);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(d.m_f4VertexParam[k], c.param[k]);
    EXPECT_EQ(d.m_iBlend, c.blend);
    EXPECT_FLOAT_EQ(d.m_fAlpha, c.alpha);
    EXPECT_EQ(d.m_iFlag, c.flag);
  }
}

TEST(DescQuad, UnlistedTypesKeepTheDefaultsAndAreDegenerate) {
  for (int type : {13, 14, 20, -1, 99}) {
    const fxDescQuad d = MakeDescQuad(type);
    EXPECT_TRUE(d.m_strTexture.empty());
    // A fourth component of 0.5 marks the defaults, since each row of the table above has 0 there.
    EXPECT_FLOAT_EQ(d.m_f4VertexParam[3], 0.5f);
    EXPECT_FLOAT_EQ(d.m_fAlpha, 0.5f);
    // With all corners at the same point both triangles have no area.
    const auto v = BuildQuadVertices(d, 0, 1280, 720);
    for (const auto& vertex : v) {
      EXPECT_FLOAT_EQ(vertex.position[0], -640.0f);  // every corner at (0, 0) per cent
      EXPECT_FLOAT_EQ(vertex.position[1], 360.0f);
    }
  }
}

}  // namespace
