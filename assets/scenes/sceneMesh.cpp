/*
 * Builds indexed triangle meshes for the scenes: a few vector helpers, the operations that grow,
 * move and trim a mesh, and generators for common solids and height fields. A generator first adds
 * its vertices, then joins them by index through AddFacing, which settles the winding from a rough
 * outward direction, so index tables and loops need not be wound consistently by hand. Texture
 * coordinates are stored per triangle corner, in a list that runs parallel to the triangles. That
 * lets a shape share vertices across its texture seam, and it means code that adds, drops or
 * reorders triangles has to do the same to the coordinates.
 */
#include "assets/scenes/sceneMesh.h"

#include <cmath>
#include <map>
#include <utility>

namespace {

constexpr float kPi = 3.14159265358979f;

}  // namespace

D3DXVECTOR3 sceneCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float sceneDot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float sceneLength(const D3DXVECTOR3& v) { return std::sqrt(sceneDot(v, v)); }

// A zero vector has no direction, so it gives straight up instead of dividing by zero and
// spreading NaNs through the mesh.
D3DXVECTOR3 sceneNormalise(const D3DXVECTOR3& v) {
  const float len = sceneLength(v);
  return len > 0.0f ? v / len : D3DXVECTOR3(0.0f, 1.0f, 0.0f);
}

// Returns the index that triangles use for this point. Equal positions are not merged, so a caller
// that wants a shared corner must reuse the index.
int32_t sceneMesh::AddVertex(const D3DXVECTOR3& p) {
  vertices.push_back(p);
  return static_cast<int32_t>(vertices.size() - 1);
}

// The two pushes belong together: entry k of uvs describes triangle k, as u and v for its three
// corners in the same order as its indices.
void sceneMesh::AddTriangle(int32_t a, int32_t b, int32_t c, D3DXVECTOR2 ta, D3DXVECTOR2 tb, D3DXVECTOR2 tc) {
  triangles.push_back({a, b, c});
  uvs.push_back({ta.x, ta.y, tb.x, tb.y, tc.x, tc.y});
}

// Winds the triangle so that the cross product of its edges from a points to the same side as
// outward. Just the sign of the dot product counts, so outward can be of any length and quite
// rough, as long as it lies within 90 degrees of the true normal. The three vertices must already
// have been added.
void sceneMesh::AddFacing(int32_t a, int32_t b, int32_t c, D3DXVECTOR2 ta, D3DXVECTOR2 tb, D3DXVECTOR2 tc,
                          const D3DXVECTOR3& outward) {
  const D3DXVECTOR3& pa = vertices[static_cast<size_t>(a)];
  const D3DXVECTOR3 n =
      sceneCross(vertices[static_cast<size_t>(b)] - pa, vertices[static_cast<size_t>(c)] - pa);
  // Swapping two corners reverses the winding; their texture coordinates swap with them, or the
  // picture would be mirrored across the triangle.
  if (sceneDot(n, outward) < 0.0f)
    AddTriangle(a, c, b, ta, tc, tb);
  else
    AddTriangle(a, b, c, ta, tb, tc);
}

// Adds a copy of other, its points passed through place. The winding is copied unchanged, so a
// place that mirrors would turn the faces inside out. other must be a different mesh, because
// vertices grows while other.vertices is being read.
void sceneMesh::Append(const sceneMesh& other, const std::function<D3DXVECTOR3(const D3DXVECTOR3&)>& place) {
  // Taken before the new points go in: with 10 vertices present, index 3 of other becomes 13.
  const int32_t base = static_cast<int32_t>(vertices.size());
  for (const D3DXVECTOR3& v : other.vertices) vertices.push_back(place(v));
  for (const auto& t : other.triangles) triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
  uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
}

void sceneMesh::Displace(const std::function<D3DXVECTOR3(const D3DXVECTOR3&)>& fn) {
  for (D3DXVECTOR3& v : vertices) v = fn(v);
}

// Keeps the triangles that seen accepts plus those sharing a vertex index with them, and drops the
// rest along with vertices no longer used. Because of that extra ring, each corner of an accepted
// triangle keeps its full set of adjoining faces, so anything worked out from those faces stays
// the same there.
void sceneMesh::KeepSeen(
    const std::function<bool(const D3DXVECTOR3&, const D3DXVECTOR3&, const D3DXVECTOR3&)>& seen) {
  auto at = [&](int32_t i) -> const D3DXVECTOR3& { return vertices[static_cast<size_t>(i)]; };
  std::vector<char> needed(vertices.size(), 0);
  for (const auto& t : triangles)
    if (seen(at(t[0]), at(t[1]), at(t[2])))
      for (int32_t i : t) needed[static_cast<size_t>(i)] = 1;
  // Here -1 means dropped and 0 means used but not yet numbered. The pass over the vertices then
  // replaces each 0 with the new index, visiting each entry once, so a real index 0 is not
  // mistaken for the mark. If vertices 1, 3 and 4 are used, they become 0, 1 and 2.
  std::vector<int32_t> renumbered(vertices.size(), -1);
  std::vector<D3DXVECTOR3> keptVertices;
  std::vector<std::array<int32_t, 3>> keptTriangles;
  std::vector<c4eFaceUV> keptUVs;
  for (size_t k = 0; k < triangles.size(); ++k) {
    const auto& t = triangles[k];
    if (!needed[static_cast<size_t>(t[0])] && !needed[static_cast<size_t>(t[1])] && !needed[static_cast<size_t>(t[2])])
      continue;
    keptTriangles.push_back(t);
    keptUVs.push_back(uvs[k]);
  }
  // Renumbered in the old order, so that the file's vertex indices keep their sequence.
  for (const auto& t : keptTriangles)
    for (int32_t i : t) renumbered[static_cast<size_t>(i)] = 0;
  for (size_t v = 0; v < vertices.size(); ++v)
    if (renumbered[v] == 0) {
      renumbered[v] = static_cast<int32_t>(keptVertices.size());
      keptVertices.push_back(vertices[v]);
    }
  for (auto& t : keptTriangles)
    for (int32_t& i : t) i = renumbered[static_cast<size_t>(i)];
  vertices = std::move(keptVertices);
  triangles = std::move(keptTriangles);
  uvs = std::move(keptUVs);
}

// Poles are single vertices, with rings - 1 rows of segments vertices between them. rings must be
// at least 2, since both pole fans index a row in between; at exactly 2 they share that row and
// the middle loop does nothing.
sceneMesh sceneSphere(float radius, int rings, int segments) {
  sceneMesh m;
  const int32_t north = m.AddVertex({0.0f, radius, 0.0f});
  for (int r = 1; r < rings; ++r) {
    const float lat = kPi * 0.5f - kPi * static_cast<float>(r) / static_cast<float>(rings);
    for (int s = 0; s < segments; ++s) {
      const float lon = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      m.AddVertex({radius * std::cos(lat) * std::cos(lon), radius * std::sin(lat),
                   radius * std::cos(lat) * std::sin(lon)});
    }
  }
  const int32_t south = m.AddVertex({0.0f, -radius, 0.0f});
  // The column wraps but the texture coordinate below does not. With 8 segments, at(2, 8) is
  // vertex 9, the same as at(2, 0), while uv gives u = 1, so the last column runs from 7/8 to 1
  // and not back to 0.
  auto at = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
  auto uv = [&](int r, int s) {
    return D3DXVECTOR2(static_cast<float>(s) / static_cast<float>(segments),
                       static_cast<float>(r) / static_cast<float>(rings));
  };
  // The sum of the corners is three times the centroid, which points outward because the sphere is
  // centred on the origin.
  auto centroidOut = [&](int32_t a, int32_t b, int32_t c) {
    return (m.vertices[static_cast<size_t>(a)] + m.vertices[static_cast<size_t>(b)] +
            m.vertices[static_cast<size_t>(c)]);
  };
  for (int s = 0; s < segments; ++s) {
    const int32_t a = at(1, s), b = at(1, s + 1);
    m.AddFacing(north, a, b, {(static_cast<float>(s) + 0.5f) / static_cast<float>(segments), 0.0f}, uv(1, s),
                uv(1, s + 1), centroidOut(north, a, b));
  }
  for (int r = 1; r < rings - 1; ++r)
    for (int s = 0; s < segments; ++s) {
      const int32_t a = at(r, s), b = at(r, s + 1), c = at(r + 1, s), d = at(r + 1, s + 1);
      m.AddFacing(a, b, c, uv(r, s), uv(r, s + 1), uv(r + 1, s), centroidOut(a, b, c));
      m.AddFacing(b, d, c, uv(r, s + 1), uv(r + 1, s + 1), uv(r + 1, s), centroidOut(b, d, c));
    }
  for (int s = 0; s < segments; ++s) {
    const int32_t a = at(rings - 1, s), b = at(rings - 1, s + 1);
    m.AddFacing(south, a, b, {(static_cast<float>(s) + 0.5f) / static_cast<float>(segments), 1.0f},
                uv(rings - 1, s), uv(rings - 1, s + 1), centroidOut(south, a, b));
  }
  return m;
}

// Starts from the 20 faces of an icosahedron and splits each into four per level, pushing new
// points out to the unit sphere. Level 2 gives 320 faces on 162 vertices.
sceneMesh sceneIcosphere(float radius, int level) {
  const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
  std::vector<D3DXVECTOR3> points = {{-1, t, 0}, {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                     {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<int32_t, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                               {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                               {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                               {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (D3DXVECTOR3& p : points) p = sceneNormalise(p);
  for (int l = 0; l < level; ++l) {
    std::map<std::pair<int32_t, int32_t>, int32_t> middle;
    auto mid = [&](int32_t a, int32_t b) {
      // Neighbouring faces walk their common edge in opposite directions; ordering the pair gives
      // both the same key, so they share one midpoint and the surface stays closed.
      const auto key = std::make_pair(std::min(a, b), std::max(a, b));
      const auto found = middle.find(key);
      if (found != middle.end()) return found->second;
      points.push_back(sceneNormalise(points[static_cast<size_t>(a)] + points[static_cast<size_t>(b)]));
      const int32_t index = static_cast<int32_t>(points.size() - 1);
      middle[key] = index;
      return index;
    };
    std::vector<std::array<int32_t, 3>> next;
    for (const auto& f : faces) {
      const int32_t ab = mid(f[0], f[1]), bc = mid(f[1], f[2]), ca = mid(f[2], f[0]);
      next.push_back({f[0], ab, ca});
      next.push_back({f[1], bc, ab});
      next.push_back({f[2], ca, bc});
      next.push_back({ab, bc, ca});
    }
    faces = std::move(next);
  }
  sceneMesh m;
  // Points stay at unit length until here, and the coordinates below still read the unit points,
  // as asin needs. Vertices are added in the same order, so face indices fit both lists.
  for (const D3DXVECTOR3& p : points) m.AddVertex(p * radius);
  auto uv = [&](const D3DXVECTOR3& p, float seamU) {
    float u = 0.5f + std::atan2(p.z, p.x) / (2.0f * kPi);
    // With corners at u 0.95 and 0.05, the second becomes 1.05, so the triangle spans 0.1 of the
    // texture and not 0.9 backwards. u can therefore exceed 1.
    if (seamU > 0.75f && u < 0.25f) u += 1.0f;  // keep a triangle's corners on one side of the seam
    return D3DXVECTOR2(u, 0.5f - std::asin(std::max(-1.0f, std::min(1.0f, p.y))) / kPi);
  };
  for (const auto& f : faces) {
    const D3DXVECTOR3 &a = points[static_cast<size_t>(f[0])], &b = points[static_cast<size_t>(f[1])],
                      &c = points[static_cast<size_t>(f[2])];
    float maxU = 0.0f;
    for (const D3DXVECTOR3* p : {&a, &b, &c}) maxU = std::max(maxU, 0.5f + std::atan2(p->z, p->x) / (2.0f * kPi));
    m.AddFacing(f[0], f[1], f[2], uv(a, maxU), uv(b, maxU), uv(c, maxU), a + b + c);
  }
  return m;
}

// Turns a profile of (radius, height) points about the y axis. List it from top to bottom: the
// reverse order flips the outward direction and so the winding. Fewer than two points give no
// triangles. v advances evenly per point, whatever the distance between them.
sceneMesh sceneLathe(const std::vector<D3DXVECTOR2>& profile, int segments) {
  sceneMesh m;
  std::vector<std::vector<int32_t>> rows;
  for (const D3DXVECTOR2& p : profile) {
    std::vector<int32_t> row;
    if (p.x <= 0.0f) {
      // A point on the axis becomes one vertex repeated along the row, so the loops below can
      // index it like a full ring.
      row.assign(static_cast<size_t>(segments), m.AddVertex({0.0f, p.y, 0.0f}));
    } else {
      for (int s = 0; s < segments; ++s) {
        const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        row.push_back(m.AddVertex({p.x * std::cos(a), p.y, p.x * std::sin(a)}));
      }
    }
    rows.push_back(std::move(row));
  }
  const size_t n = profile.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    const D3DXVECTOR2 d(profile[i + 1].x - profile[i].x, profile[i + 1].y - profile[i].y);
    const float v0 = static_cast<float>(i) / static_cast<float>(n - 1);
    const float v1 = static_cast<float>(i + 1) / static_cast<float>(n - 1);
    for (int s = 0; s < segments; ++s) {
      const int s1 = (s + 1) % segments;
      const float u0 = static_cast<float>(s) / static_cast<float>(segments);
      const float u1 = static_cast<float>(s + 1) / static_cast<float>(segments);
      const float am = 2.0f * kPi * (static_cast<float>(s) + 0.5f) / static_cast<float>(segments);
      // Outward in the profile plane is (−dy, dr) for a profile walked from top to bottom.
      const D3DXVECTOR3 out(-d.y * std::cos(am), d.x, -d.y * std::sin(am));
      const int32_t a = rows[i][static_cast<size_t>(s)], b = rows[i][static_cast<size_t>(s1)],
                    c = rows[i + 1][static_cast<size_t>(s)], e = rows[i + 1][static_cast<size_t>(s1)];
      // Where a row has shrunk to the axis, one triangle of each quad has two equal corners and is
      // skipped, leaving a plain fan.
      if (a != b) m.AddFacing(a, b, c, {u0, v0}, {u1, v0}, {u0, v1}, out);
      if (c != e) m.AddFacing(b, e, c, {u1, v0}, {u1, v1}, {u0, v1}, out);
    }
  }
  return m;
}

sceneMesh sceneBox(const D3DXVECTOR3& size) {
  sceneMesh m;
  const D3DXVECTOR3 h = size * 0.5f;
  // The bits of i choose the sides: 1 for x, 2 for y, 4 for z. Corner 5 is therefore at +x, -y,
  // +z.
  for (int i = 0; i < 8; ++i)
    m.AddVertex({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
  // Each row goes round the edge of its face, so the split along q[0] to q[2] is a true diagonal.
  // Rows must stay in the order of normals.
  const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  const D3DXVECTOR3 normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  for (int f = 0; f < 6; ++f) {
    const int *q = faces[f];
    m.AddFacing(q[0], q[1], q[2], {0, 1}, {0, 0}, {1, 0}, normals[f]);
    m.AddFacing(q[0], q[2], q[3], {0, 1}, {1, 0}, {1, 1}, normals[f]);
  }
  return m;
}

// A grid centred on the origin, with (cells + 1) squared vertices: 16 cells make 289 vertices and
// 512 triangles. cells must be at least 1, as it divides the size.
sceneMesh sceneTerrain(float size, int cells, const std::function<float(float, float)>& height) {
  sceneMesh m;
  const float step = size / static_cast<float>(cells);
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i) {
      const float x = -size * 0.5f + step * static_cast<float>(i), z = -size * 0.5f + step * static_cast<float>(j);
      m.AddVertex({x, height(x, z), z});
    }
  auto at = [&](int i, int j) { return j * (cells + 1) + i; };
  auto uv = [&](int i, int j) {
    return D3DXVECTOR2(static_cast<float>(i) / static_cast<float>(cells), static_cast<float>(j) / static_cast<float>(cells));
  };
  // Straight up is close enough for any slope, since a height field never folds under itself.
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      m.AddFacing(at(i, j), at(i + 1, j), at(i, j + 1), uv(i, j), uv(i + 1, j), uv(i, j + 1), up);
      m.AddFacing(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), uv(i + 1, j), uv(i + 1, j + 1), uv(i, j + 1), up);
    }
  return m;
}

sceneMesh sceneTorus(float ringRadius, float tubeRadius, int ringSegments, int tubeSegments) {
  sceneMesh m;
  for (int i = 0; i < ringSegments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(ringSegments);
    for (int j = 0; j < tubeSegments; ++j) {
      const float b = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(tubeSegments);
      const float r = ringRadius + tubeRadius * std::cos(b);
      m.AddVertex({r * std::cos(a), tubeRadius * std::sin(b), r * std::sin(a)});
    }
  }
  // Both directions wrap, so the last ring and the last tube strip join the first without
  // duplicate vertices.
  auto at = [&](int i, int j) { return (i % ringSegments) * tubeSegments + (j % tubeSegments); };
  auto uv = [&](int i, int j) {
    return D3DXVECTOR2(static_cast<float>(i) / static_cast<float>(ringSegments),
                       static_cast<float>(j) / static_cast<float>(tubeSegments));
  };
  for (int i = 0; i < ringSegments; ++i)
    for (int j = 0; j < tubeSegments; ++j) {
      const float a = 2.0f * kPi * (static_cast<float>(i) + 0.5f) / static_cast<float>(ringSegments);
      // Outward is measured from the middle of the tube, not of the whole torus: around the hole,
      // the surface faces towards the torus's centre.
      const D3DXVECTOR3 centre(ringRadius * std::cos(a), 0.0f, ringRadius * std::sin(a));
      const int32_t p = at(i, j), q = at(i + 1, j), r = at(i, j + 1), s = at(i + 1, j + 1);
      const D3DXVECTOR3 mid = (m.vertices[static_cast<size_t>(p)] + m.vertices[static_cast<size_t>(s)]) * 0.5f;
      m.AddFacing(p, q, r, uv(i, j), uv(i + 1, j), uv(i, j + 1), mid - centre);
      m.AddFacing(q, s, r, uv(i + 1, j), uv(i + 1, j + 1), uv(i, j + 1), mid - centre);
    }
  return m;
}
