#pragma once
// Triangle meshes in the scene file's terms — a shared vertex list, triangles of three
// vertex indices, and texture coordinates per triangle corner — and the shapes the scenes
// are built from. Every shape keeps its outward faces wound so that the cross product of
// (corner 1 − corner 0) and (corner 2 − corner 0) points out of the surface, which is the
// front side for back-face culling in this left-handed world.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "c4e/c4eTypes.h"
#include "core/sysMath.h"

struct sceneMesh {
  std::vector<D3DXVECTOR3> vertices;
  std::vector<std::array<int32_t, 3>> triangles;
  std::vector<c4eFaceUV> uvs;  // one per triangle

  int32_t AddVertex(const D3DXVECTOR3& p);
  // Adds the triangle as given.
  void AddTriangle(int32_t a, int32_t b, int32_t c, D3DXVECTOR2 ta, D3DXVECTOR2 tb, D3DXVECTOR2 tc);
  // Adds the triangle wound so that its normal points along `outward` (b and c swap when
  // it would not). Degenerate triangles are kept as given.
  void AddFacing(int32_t a, int32_t b, int32_t c, D3DXVECTOR2 ta, D3DXVECTOR2 tb, D3DXVECTOR2 tc,
                 const D3DXVECTOR3& outward);
  // Appends other with every vertex passed through `place`.
  void Append(const sceneMesh& other, const std::function<D3DXVECTOR3(const D3DXVECTOR3&)>& place);
  // Moves every vertex by fn(position).
  void Displace(const std::function<D3DXVECTOR3(const D3DXVECTOR3&)>& fn);
  // Keeps the triangles `seen` accepts (given their corners) and every triangle that shares
  // a vertex with one of them: the loader smooths a vertex's normal over all the triangles
  // at it, so the seen ones shade exactly as before. Vertices no kept triangle uses are
  // dropped; everything kept keeps its order.
  void KeepSeen(const std::function<bool(const D3DXVECTOR3&, const D3DXVECTOR3&, const D3DXVECTOR3&)>& seen);
};

D3DXVECTOR3 sceneCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
float sceneDot(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
float sceneLength(const D3DXVECTOR3& v);
D3DXVECTOR3 sceneNormalise(const D3DXVECTOR3& v);

// A sphere of `rings` latitude bands and `segments` longitude steps; one vertex per pole,
// seam vertices shared (the seam's texture coordinates are per corner), u around, v down.
sceneMesh sceneSphere(float radius, int rings, int segments);

// A subdivided icosahedron (20 × 4^level triangles of nearly equal area), spherical
// texture coordinates.
sceneMesh sceneIcosphere(float radius, int level);

// A surface of revolution about +y. `profile` holds (radius, height) points from the top
// to the bottom along the outside; points of radius 0 become single axis vertices. u runs
// around, v along the profile.
sceneMesh sceneLathe(const std::vector<D3DXVECTOR2>& profile, int segments);

// An axis-aligned box centred on the origin, each face with the whole texture.
sceneMesh sceneBox(const D3DXVECTOR3& size);

// A height field of cells × cells squares over size × size, centred on the origin, with
// y = height(x, z); the texture spans the whole field once (tile it with UV tiling).
sceneMesh sceneTerrain(float size, int cells, const std::function<float(float x, float z)>& height);

// A torus about +y: ring radius, tube radius.
sceneMesh sceneTorus(float ringRadius, float tubeRadius, int ringSegments, int tubeSegments);
