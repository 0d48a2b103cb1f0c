// Surface particles of a tiny mesh pair: counts by area, the first particle from the
// seeded generator, the brightness rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "c4e/c4ePolyObject.h"
#include "core/sysRandom.h"
#include "demo/fx3dParticleSet.h"

namespace {

// One triangle mesh with the given corners and face normal.
void MakeTriangle(c4ePolyObject& mesh, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                  const D3DXVECTOR3& normal) {
  const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
  for (const D3DXVECTOR3& p : {p0, p1, p2}) {
    c4eVertex v;
    v.position = p;
    v.vertexIndex = static_cast<uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back(v);
  }
  c4eFace face;
  face.i0 = base;
  face.i1 = base + 1;
  face.i2 = base + 2;
  face.normal = normal;
  mesh.faces.push_back(face);
  mesh.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
  mesh.triangleCount = static_cast<uint32_t>(mesh.faces.size());
}

// The generator's sequence written out: state × 214013 + 2531011, bits 16 … 30.
struct ReferenceRand {
  uint32_t state;
  int Next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

const D3DXVECTOR3 kNormal(0.577f, -0.577f, 0.577f);

TEST(SurfaceParticles, CountsFollowAreaAndTheFirstParticleFollowsTheSeed) {
  c4ePolyObject body, eyes;
  // Right triangle of area 50, and one of area 0.05 (1/1000 of it).
  MakeTriangle(body, {0, 0, 0}, {10, 0, 0}, {0, 10, 0}, kNormal);
  MakeTriangle(eyes, {0, 0, 1}, {0.1f, 0, 1}, {0, 1, 1}, {0.707f, -0.707f, 0.0f});
  const D3DXVECTOR4 bodyColour(1.0f, 0.5f, 0.25f, 0.0f);
  const D3DXVECTOR4 eyesColour(1.0f, 1.0f, 1.0f, 0.0f);

  sysSrand(1337);
  const std::vector<c4eParticle> particles = GenerateSurfaceParticles(body, eyes, bodyColour, eyesColour);
  ASSERT_EQ(particles.size(), 151u);  // 150 for the largest, the small one raised to 1

  ReferenceRand rand{1337};
  const float r1 = static_cast<float>(rand.Next() / 32767.0);
  const float r2 = static_cast<float>(rand.Next() / 32767.0);
  const float q = std::sqrt(r1);
  const c4eParticle& first = particles.front();
  EXPECT_FLOAT_EQ(first.position.x, q * (1.0f - r2) * 10.0f);
  EXPECT_FLOAT_EQ(first.position.y, q * r2 * 10.0f);
  EXPECT_EQ(first.position.z, 0.0f);
  EXPECT_EQ(first.origin, first.position);
  EXPECT_EQ(first.velocity, D3DXVECTOR3(0, 0, 0));
  // Brightness |0.577 − 0.577 + 0.577| = 0.577, times 0.66.
  EXPECT_NEAR(first.colour.x, 1.0f * 0.577f * 0.66f, 1e-6f);
  EXPECT_NEAR(first.colour.y, 0.5f * 0.577f * 0.66f, 1e-6f);
  EXPECT_EQ(first.colour.w, 0.0f);

  // Every point lies on its triangle; the eyes' particle is black (brightness 0).
  for (size_t i = 0; i < 150; ++i) {
    const D3DXVECTOR3& p = particles[i].position;
    EXPECT_GE(p.x, 0.0f);
    EXPECT_GE(p.y, 0.0f);
    EXPECT_LE(p.x + p.y, 10.0f + 1e-4f);
  }
  EXPECT_EQ(particles.back().colour, D3DXVECTOR4(0, 0, 0, 0));
  EXPECT_FLOAT_EQ(particles.back().position.z, 1.0f);
  // Two draws per particle (the first two are r1, r2 above): the next is the 303rd.
  for (int i = 2; i < 2 * 151; ++i) rand.Next();
  EXPECT_EQ(sysRand(), rand.Next());
}

TEST(SurfaceParticles, EqualAreasGive150EachAndFlatOrBrokenTrianglesStillGiveOne) {
  c4ePolyObject body, eyes;
  MakeTriangle(body, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, kNormal);
  MakeTriangle(body, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}, kNormal);
  MakeTriangle(eyes, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, kNormal);  // collinear: area 0
  // A corner index beyond the vertex list is the origin, never a read outside it.
  eyes.faces.push_back(c4eFace{0, 1, 99, kNormal, {}, {}});
  sysSrand(1337);
  const auto particles = GenerateSurfaceParticles(body, eyes, {1, 1, 1, 0}, {1, 1, 1, 0});
  ASSERT_EQ(particles.size(), 150u + 150u + 1u + 1u);
  for (const c4eParticle& p : particles) {
    EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z));
  }

  // Only flat triangles: no largest area to divide by, one point each, nothing NaN.
  c4ePolyObject flat, none;
  MakeTriangle(flat, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, kNormal);
  const auto flatParticles = GenerateSurfaceParticles(flat, none, {1, 1, 1, 0}, {1, 1, 1, 0});
  ASSERT_EQ(flatParticles.size(), 1u);
  EXPECT_TRUE(std::isfinite(flatParticles[0].position.x));
}

TEST(SurfaceParticles, HeronAreaInSinglePrecision) {
  EXPECT_FLOAT_EQ(TriangleArea({0, 0, 0}, {3, 0, 0}, {0, 4, 0}), 6.0f);
  EXPECT_EQ(TriangleArea({0, 0, 0}, {1, 1, 1}, {3, 3, 3}), 0.0f);
}

}  // namespace
