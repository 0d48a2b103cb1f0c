#pragma once
// Surface particles: random points on every triangle of two meshes (more on larger
// triangles), coloured from each mesh's material and the triangle's orientation, handed to
// the particle-curl shader which moves and draws them.
#include <cstdint>
#include <vector>

#include "core/sysMath.h"

class c4ePolyObject;
class ShaderParticleCurl;

// One particle (52 bytes, 13 floats), the element of the particle shader's buffers.
struct c4eParticle {
  D3DXVECTOR3 position;
  D3DXVECTOR3 origin;
  D3DXVECTOR3 velocity;
  D3DXVECTOR4 colour;
};
static_assert(sizeof(c4eParticle) == 52);

// Particles of the largest triangle; every other triangle gets its share by area, at
// least one.
inline constexpr int kParticlesPerLargestTriangle = 150;
// Colour scale of every particle (taken at single precision).
inline constexpr float kParticleColourScale = 0.66f;

// Heron's formula in single precision; a degenerate triangle (whose rounded product is
// negative or not finite) has area 0.
float TriangleArea(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2);

// Samples the triangles of mesh A, then of mesh B, with the program's generator (two
// draws per particle). Corners are the meshes' file positions; the colour of a
// particle is its mesh's colour × |nx + ny + nz| of the triangle normal × 0.66.
std::vector<c4eParticle> GenerateSurfaceParticles(const c4ePolyObject& meshA, const c4ePolyObject& meshB,
                                                  const D3DXVECTOR4& colourA, const D3DXVECTOR4& colourB);

// The alien scene's particle cloud: the particles and the shader that keeps them.
class fx3dParticleSet {
public:
  explicit fx3dParticleSet(ShaderParticleCurl* pShader) : shader(pShader) {}

  std::vector<c4eParticle> particles;    // owned
  ShaderParticleCurl* shader = nullptr;  // borrowed from the shader manager
};
