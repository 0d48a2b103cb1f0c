/*
 * Scatters random points over the triangles of two meshes, in numbers that follow each triangle's
 * area. All triangles are gathered first, because the largest area of both meshes together sets
 * the scale for every count. The result depends on the state of the shared random generator and on
 * the order of meshes, faces and draws, so reordering any of them changes the cloud.
 */
#include "demo/fx3dParticleSet.h"

#include <cmath>

#include "c4e/c4ePolyObject.h"
#include "core/sysRandom.h"

namespace {

// Holds all that sampling needs from a face, so the later passes no longer touch the meshes.
struct TriangleRecord {
  D3DXVECTOR3 p0, p1, p2;
  D3DXVECTOR3 normal;
  D3DXVECTOR4 colour;
  float area;
};

void AddTriangles(const c4ePolyObject& mesh, const D3DXVECTOR4& colour, std::vector<TriangleRecord>& out) {
  for (const c4eFace& face : mesh.faces) {
    TriangleRecord r;
    r.p0 = mesh.VertexPosition(face.i0);
    r.p1 = mesh.VertexPosition(face.i1);
    r.p2 = mesh.VertexPosition(face.i2);
    r.normal = face.normal;
    r.colour = colour;
    r.area = TriangleArea(r.p0, r.p1, r.p2);
    out.push_back(r);
  }
}

// rand() / 32767 computed in double and held as float.
float RandomUnit() { return static_cast<float>(static_cast<double>(sysRand()) / 32767.0); }

}  // namespace

// Sides 3, 4 and 5 give s = 6, a product of 1 × 6 × 3 × 2 = 36 and an area of 6.
float TriangleArea(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2) {
  const D3DXVECTOR3 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
  const float a = D3DXVec3Length(&e0);
  const float b = D3DXVec3Length(&e1);
  const float c = D3DXVec3Length(&e2);
  const float s = (c + a + b) * 0.5f;
  const float product = (s - c) * s * (s - a) * (s - b);
  // A flat triangle can round to a slightly negative product; its area is 0, not NaN.
  if (!(product > 0.0f) || !std::isfinite(product)) return 0.0f;
  return std::sqrt(product);
}

std::vector<c4eParticle> GenerateSurfaceParticles(const c4ePolyObject& meshA, const c4ePolyObject& meshB,
                                                  const D3DXVECTOR4& colourA, const D3DXVECTOR4& colourB) {
  std::vector<TriangleRecord> triangles;
  triangles.reserve(meshA.faces.size() + meshB.faces.size());
  AddTriangles(meshA, colourA, triangles);
  AddTriangles(meshB, colourB, triangles);

  float largest = 0.0f;
  for (const TriangleRecord& r : triangles) {
    if (r.area > largest) largest = r.area;
  }
  // With only flat triangles there is no largest area to divide by: each gets one point.
  const float inv = largest > 0.0f ? 1.0f / largest : 0.0f;

  std::vector<c4eParticle> particles;
  for (const TriangleRecord& r : triangles) {
    // A normal along an axis gives 1, but components that cancel, as in (0.7, -0.7, 0), give 0 and
    // make the particles black.
    const float brightness = std::fabs(r.normal.x + r.normal.y + r.normal.z);
    // An area of 2 against a largest of 8 gives 37.5, cut to 37 particles.
    const float share = r.area * inv * static_cast<float>(kParticlesPerLargestTriangle);
    // The share never exceeds 150 for finite inputs; anything else counts as the minimum.
    int n = std::isfinite(share) && share >= 0.0f && share <= static_cast<float>(kParticlesPerLargestTriangle)
                ? static_cast<int>(share)
                : 0;
    if (n == 0) n = 1;
    D3DXVECTOR4 colour = r.colour * brightness;
    colour = colour * kParticleColourScale;
    for (int k = 0; k < n; ++k) {
      // Separate statements fix the order of the two draws; within one expression the compiler
      // could swap them.
      const float r1 = RandomUnit();
      const float r2 = RandomUnit();
      // The square root spreads the points evenly; using r1 directly would crowd them towards p0.
      // The weights sum to 1, so points stay on the triangle: r1 = 0.25 and r2 = 0.5 give 0.5,
      // 0.25 and 0.25.
      const float q = std::sqrt(r1);
      const float w0 = 1.0f - q;
      const float w1 = q * (1.0f - r2);
      const float w2 = q * r2;
      c4eParticle p;
      p.position = (r.p0 * w0 + r.p1 * w1) + r.p2 * w2;
      p.origin = p.position;
      p.velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
      p.colour = colour;
      particles.push_back(p);
    }
  }
  return particles;
}
