// The instanced quads: the kaleidoscope programme's instance count and the per-instance
// transforms of the demo clock.
#include <gtest/gtest.h>

#include <cmath>

#include "demo/fx3dInstanceQuads.h"

namespace {

TEST(InstanceQuads, KaleidoscopeCountFollowsTheSine) {
  const struct {
    float tf;
    int count;
  } cases[] = {{6700.0f, 1}, {8000.0f, 18}, {9000.0f, 49}};
  for (const auto& c : cases) EXPECT_EQ(KaleidoscopeInstanceCount(c.tf), c.count) << "t = " << c.tf;
  // The count stays in 1 … 65 over the whole window.
  for (int t = 6700; t < 12800; t += 7) {
    const int n = KaleidoscopeInstanceCount(static_cast<float>(t));
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 65);
  }
}

// Both sines that drive the transforms are 0 at t = 0, so offset and twist vanish and only the
// depth step is left: quad 0 sits at z = 0.5, quad 1 at 1.0, quad 9 at 5.0.
TEST(InstanceQuads, AtTimeZeroEveryQuadIsUntransformedAndRecedes) {
  fx3dInstanceQuads quads;
  quads.Update(0);
  for (uint32_t i = 0; i < fx3dInstanceQuads::kInstances; ++i) {
    const D3DXMATRIX& m = quads.matrices[i];
    EXPECT_EQ(m._11, 1.0f);
    EXPECT_EQ(m._22, 1.0f);
    EXPECT_EQ(m._12, 0.0f);
    EXPECT_EQ(m._41, 0.0f);
    EXPECT_EQ(m._42, 0.0f);
    EXPECT_FLOAT_EQ(m._43, 0.5f * static_cast<float>(i + 1));
  }
}

// Quad 10 at 5000 ms gives values far from zero: k1 is about 0.0032, so x is about 0.32, and k3 is
// about 3.13, so the stored twist is about 15.7 radians.
TEST(InstanceQuads, OffsetGrowsQuadraticallyAndTwistLinearly) {
  fx3dInstanceQuads quads;
  const int64_t t = 5000;
  quads.Update(t);
  const float tf = static_cast<float>(t);
  // The product is rounded in float, the sine is taken in double and narrowed again.
  // EXPECT_FLOAT_EQ allows only four units in the last place, so the order of these roundings
  // matters.
  const float k1 = static_cast<float>(std::sin(static_cast<double>(tf * 0.001746f))) * 0.005f;
  const float k3 = static_cast<float>(std::sin(static_cast<double>(tf * 0.0003f))) * 3.14f;
  const uint32_t i = 10;
  const float g = static_cast<float>(i);
  EXPECT_FLOAT_EQ(quads.positions[i].x, k1 * g * g);
  EXPECT_FLOAT_EQ(quads.rotations[i].z, g * k3 * 0.5f);
  EXPECT_FLOAT_EQ(quads.positions[i].z, 5.5f);
  // The roll is the negated stored angle: the first row is (cos, sin) of −rz.
  const float roll = -quads.rotations[i].z;
  EXPECT_NEAR(quads.matrices[i]._11, std::cos(roll), 1e-6f);
  EXPECT_NEAR(quads.matrices[i]._12, std::sin(roll), 1e-6f);
  EXPECT_FLOAT_EQ(quads.matrices[i]._41, quads.positions[i].x);
}

TEST(InstanceQuads, QuadSpansTheScreenAspect) {
  fx3dInstanceVertex v[6];
  // The aspect passed is height over width, 720 / 1280 = 0.5625, so x spans ±1 and y spans
  // ±0.5625. The six vertices form two triangles that share the corners 0 and 2.
  BuildInstanceQuadVertices(720.0f / 1280.0f, v);
  EXPECT_EQ(v[0].position, D3DXVECTOR3(-1.0f, 0.5625f, 0.0f));
  EXPECT_EQ(v[2].position, D3DXVECTOR3(1.0f, -0.5625f, 0.0f));
  EXPECT_EQ(v[5].texcoord, D3DXVECTOR2(0.0f, 1.0f));
  EXPECT_EQ(v[3].position, v[0].position);
  EXPECT_EQ(v[4].position, v[2].position);
}

}  // namespace
