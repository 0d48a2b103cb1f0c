/*
 * Turns a mesh's vertex, face and texture coordinate lists into GPU vertices, and rewrites those
 * vertices for meshes with vertex animation. A build first fills the face tangent frames and the
 * face and vertex normals, then copies them into three corners per triangle. Static meshes then
 * merge equal corners behind an index list, while morphing meshes keep every corner and a CPU copy
 * that each refill updates. The material must already be linked when a build starts, because its
 * colour is written into the vertices and its third block decides whether tangents survive the
 * merge.
 */
#include "c4e/c4ePolyObject.h"

#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "c4e/c4eMaterial.h"
#include "core/sysException.h"
#include "gfx/sysRelease.h"
#include "gpu/gpu.h"

namespace {

// These constants go into the device error messages. The line numbers are fixed values, so editing
// this file does not change the text of an error.
constexpr const char* kSourceFile = "c4ePolyObject.cpp";
constexpr const char* kInitializeBuffers = "c4ePolyObject::InitializeBuffers";
constexpr int kLineVertexBuffer = 569;
constexpr int kLineIndexBuffer = 582;

bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Divides by the length without a zero test, as the tangent frame is defined; a result
// that is not finite (degenerate texture coordinates) becomes zero so that no NaN reaches
// a vertex buffer.
D3DXVECTOR3 NormaliseOrZero(const D3DXVECTOR3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const D3DXVECTOR3 n = v / length;
  return Finite(n) ? n : D3DXVECTOR3();
}

D3DXVECTOR3 Normalise(const D3DXVECTOR3& v) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, &v);
  return n;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 c;
  D3DXVec3Cross(&c, &a, &b);
  return c;
}

// The size_t factor makes the multiplication run in size_t rather than 32-bit arithmetic. Index 2
// reads elements 6 to 8 and so needs at least 9 values; an index past the end gives the zero
// vector.
D3DXVECTOR3 Get3(const std::vector<float>& values, uint32_t index) {
  const size_t at = size_t{3} * index;
  if (at + 3 > values.size()) return {};
  return {values[at], values[at + 1], values[at + 2]};
}

// Counterpart of Get3: a write that would pass the end is dropped, so a bad index changes nothing.
void Put3(std::vector<float>& values, uint32_t index, const D3DXVECTOR3& v) {
  const size_t at = size_t{3} * index;
  if (at + 3 > values.size()) return;
  values[at] = v.x;
  values[at + 1] = v.y;
  values[at + 2] = v.z;
}

// Texture coordinates of corner k of a triangle, scaled by the tiling.
D3DXVECTOR2 CornerUV(const c4eFaceUV& uv, int k, const D3DXVECTOR2& tiling) {
  const float u = k == 0 ? uv.u0 : k == 1 ? uv.u1 : uv.u2;
  const float v = k == 0 ? uv.v0 : k == 1 ? uv.v1 : uv.v2;
  return {u * tiling.x, v * tiling.y};
}

uint32_t Corner(const c4eFace& face, int k) { return k == 0 ? face.i0 : k == 1 ? face.i1 : face.i2; }

}  // namespace

c4ePolyObject::~c4ePolyObject() {
  SafeRelease(indexBuffer);
  SafeRelease(vertexBuffer);
}

D3DXVECTOR3 c4ePolyObject::VertexPosition(uint32_t index) const {
  return index < vertices.size() ? vertices[index].position : D3DXVECTOR3();
}

void c4ePolyObject::PrepareBuffers(gpu::Device* device) {
  if (hasMorph != 0) {
    // Sized from the mesh: the loader has made every frame's vertex count equal to it.
    morphPositions.assign(size_t{3} * vertexCount, 0.0f);
    morphNormals.assign(size_t{3} * vertexCount, 0.0f);
    cpuVertices.assign(size_t{3} * triangleCount, c4eGpuVertex{});
  }
  InitializeBuffers(device);
}

std::vector<c4eGpuVertex> c4ePolyObject::Expand() {
  const size_t count = faces.size() < faceUVs.size() ? faces.size() : faceUVs.size();
  // The sums below start from zero, so building the same mesh again does not add to the previous
  // normals.
  for (c4eVertex& v : vertices) v.normal = {};
  for (size_t t = 0; t < count; ++t) {
    c4eFace& face = faces[t];
    D3DXVECTOR3 p[3];
    D3DXVECTOR2 uv[3];
    for (int k = 0; k < 3; ++k) {
      p[k] = VertexPosition(Corner(face, k));
      uv[k] = CornerUV(faceUVs[t], k, uvTiling);
    }
    // Solves the two edges for the directions in which u and v grow. With texture coordinates
    // (0,0), (1,0), (0,1) the determinant is 1, so the tangent is e1 and the binormal e2, each
    // normalised. If all three corners share one coordinate, as with a tiling of (0,0), the
    // determinant is 0, r is infinite and 0 × infinity gives NaN, which NormaliseOrZero turns into
    // zero.
    const D3DXVECTOR3 e1 = p[1] - p[0];
    const D3DXVECTOR3 e2 = p[2] - p[0];
    const float du1 = uv[1].x - uv[0].x, dv1 = uv[1].y - uv[0].y;
    const float du2 = uv[2].x - uv[0].x, dv2 = uv[2].y - uv[0].y;
    const float r = 1.0f / (dv2 * du1 - du2 * dv1);
    face.tangent = NormaliseOrZero((dv2 * e1 - dv1 * e2) * r);
    face.binormal = NormaliseOrZero((du1 * e2 - du2 * e1) * r);

    // Not normalised before accumulating: each vertex gets the area-weighted sum.
    const D3DXVECTOR3 n = Cross(e1, e2);
    face.normal = Normalise(n);
    for (int k = 0; k < 3; ++k) {
      const uint32_t index = Corner(face, k);
      if (index < vertices.size()) vertices[index].normal += n;
    }
  }
  for (c4eVertex& v : vertices) v.normal = Normalise(v.normal);
  return c4eExpandFilled(*this);
}

// Only reads the mesh, so it relies on Expand having stored the face and vertex normals and the
// tangent frames. The shorter of the face and texture coordinate lists sets the triangle count.
std::vector<c4eGpuVertex> c4eExpandFilled(const c4ePolyObject& object) {
  const size_t count = object.faces.size() < object.faceUVs.size() ? object.faces.size() : object.faceUVs.size();
  std::vector<c4eGpuVertex> out(3 * count);
  const D3DXVECTOR4 colour = object.material != nullptr ? object.material->block1.colour : kC4eFallbackColour;
  for (size_t t = 0; t < count; ++t) {
    const c4eFace& face = object.faces[t];
    for (int k = 0; k < 3; ++k) {
      c4eGpuVertex& v = out[3 * t + static_cast<size_t>(k)];
      const uint32_t index = Corner(face, k);
      const bool inside = index < object.vertices.size();
      v.position = object.VertexPosition(index);
      v.vertexIndex = inside ? object.vertices[index].vertexIndex : 0;
      v.texcoord = CornerUV(object.faceUVs[t], k, object.uvTiling);
      v.colour = colour;
      v.tangent = face.tangent;
      v.binormal = face.binormal;
      // Smooth meshes take the normal summed at the shared file vertex; flat ones repeat the face
      // normal on all three corners.
      v.normal = object.smooth != 0 ? (inside ? object.vertices[index].normal : D3DXVECTOR3()) : face.normal;
    }
  }
  return out;
}

// For triangles A B C and A C D whose A and C corners match in every byte, six corners become four
// vertices and the indices are 0 1 2 0 2 3. A differing normal, texture coordinate or file vertex
// index keeps two corners apart.
void c4eShareCorners(std::vector<c4eGpuVertex>& corners, std::vector<uint32_t>& indices, bool tangentFrame) {
  // Whole-vertex bytes as the key: corners equal in every attribute, and nothing else, merge.
  struct Key {
    std::array<unsigned char, sizeof(c4eGpuVertex)> bytes;
    bool operator==(const Key& other) const { return bytes == other.bytes; }
  };
  struct Hash {
    size_t operator()(const Key& key) const {
      uint64_t h = 1469598103934665603ull;  // FNV-1a
      for (unsigned char c : key.bytes) h = (h ^ c) * 1099511628211ull;
      return static_cast<size_t>(h);
    }
  };
  std::unordered_map<Key, uint32_t, Hash> seen;
  seen.reserve(corners.size());
  std::vector<c4eGpuVertex> shared;
  shared.reserve(corners.size());
  indices.clear();
  indices.reserve(corners.size());
  for (c4eGpuVertex v : corners) {
    // Without a normal map nothing reads the face tangents, which would keep every corner apart.
    if (!tangentFrame) v.tangent = v.binormal = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    Key key;
    std::memcpy(key.bytes.data(), &v, sizeof v);
    // The current size of shared is the slot a new vertex will take. If the key is already known,
    // emplace leaves its entry alone and returns the earlier slot.
    const auto [at, added] = seen.emplace(key, static_cast<uint32_t>(shared.size()));
    if (added) shared.push_back(v);
    indices.push_back(at->second);
  }
  corners = std::move(shared);
}

// Gives every frame its own smoothed normals, summed unnormalised per face and then normalised, as
// Expand does for the base mesh. It has to follow Expand, whose tangents it copies.
void c4ePolyObject::PrepareMorph() {
  for (c4eMorphFrame& frame : morphFrames) {
    frame.normals.assign(frame.positions.size(), 0.0f);
    for (const c4eFace& face : faces) {
      const D3DXVECTOR3 a = Get3(frame.positions, face.i0);
      const D3DXVECTOR3 b = Get3(frame.positions, face.i1);
      const D3DXVECTOR3 c = Get3(frame.positions, face.i2);
      const D3DXVECTOR3 n = Cross(b - a, c - a);
      // Each sum is read again just before it is written, so a face that names one vertex twice
      // adds its normal twice.
      for (uint32_t index : {face.i0, face.i1, face.i2}) Put3(frame.normals, index, Get3(frame.normals, index) + n);
    }
    for (uint32_t v = 0; v < frame.vertexCount; ++v) Put3(frame.normals, v, Normalise(Get3(frame.normals, v)));
  }
  // Fills the attributes a refill leaves alone. Positions and normals in cpuVertices are not the
  // base mesh's, which is why BufferContents ignores this array until refilled is set.
  const std::vector<c4eGpuVertex> base = c4eExpandFilled(*this);
  cpuVertices.resize(base.size());
  for (size_t i = 0; i < base.size(); ++i) {
    c4eGpuVertex& v = cpuVertices[i];
    v.colour = base[i].colour;
    v.texcoord = base[i].texcoord;
    v.tangent = base[i].tangent;
    v.binormal = base[i].binormal;
    v.vertexIndex = base[i].vertexIndex;
  }
}

std::vector<c4eGpuVertex> c4ePolyObject::BuildVertices() {
  std::vector<c4eGpuVertex> expanded = Expand();
  if (hasMorph != 0) PrepareMorph();
  return expanded;
}

bool c4ePolyObject::InitializeBuffers(gpu::Device* device) {
  std::vector<c4eGpuVertex> expanded = BuildVertices();
  std::vector<uint32_t> indices;
  if (hasMorph != 0) {
    // The refill rewrites the corners in place: one vertex per corner.
    indices.resize(expanded.size());
    for (size_t k = 0; k < indices.size(); ++k) indices[k] = static_cast<uint32_t>(k);
  } else {
    // Block 3 is the normal map; without it the tangents are left out of the comparison.
    const bool tangentFrame = material != nullptr && material->block3.present != 0;
    c4eShareCorners(expanded, indices, tangentFrame);
  }

  // Dropping the old pair first lets the mesh be built again, and a mesh that is now empty ends up
  // without buffers. The empty test also precedes the device test, so such a mesh accepts a null
  // device.
  SafeRelease(indexBuffer);
  SafeRelease(vertexBuffer);
  // A mesh without triangles has nothing to draw; it keeps no buffers (the renderer
  // skips objects without them) instead of asking the device for zero-byte ones.
  if (expanded.empty()) return true;
  if (device == nullptr) throw sysException(sysHResultMessage(kSourceFile, kLineVertexBuffer, kInitializeBuffers, E_POINTER));

  gpu::BufferDesc vb;
  vb.ByteWidth = static_cast<uint32_t>(expanded.size() * sizeof(c4eGpuVertex));
  // RefillVertexBuffer maps this buffer with write-discard, which needs dynamic usage and CPU
  // write access.
  vb.Usage = hasMorph != 0 ? gpu::USAGE_DYNAMIC : gpu::USAGE_DEFAULT;
  vb.CPUAccessFlags = hasMorph != 0 ? gpu::CPU_ACCESS_WRITE : 0u;
  vb.BindFlags = gpu::BIND_VERTEX_BUFFER;
  gpu::SubresourceData vbData;
  vbData.pSysMem = expanded.data();
  HRESULT hr = device->CreateBuffer(vb, &vbData, &vertexBuffer);
  if (FAILED(hr)) throw sysException(sysHResultMessage(kSourceFile, kLineVertexBuffer, kInitializeBuffers, hr));

  gpu::BufferDesc ib;
  ib.ByteWidth = static_cast<uint32_t>(indices.size() * sizeof(uint32_t));
  ib.Usage = gpu::USAGE_DEFAULT;
  ib.BindFlags = gpu::BIND_INDEX_BUFFER;
  gpu::SubresourceData ibData;
  ibData.pSysMem = indices.data();
  hr = device->CreateBuffer(ib, &ibData, &indexBuffer);
  if (FAILED(hr)) throw sysException(sysHResultMessage(kSourceFile, kLineIndexBuffer, kInitializeBuffers, hr));
  return true;
}

void c4ePolyObject::RefillVertexBuffer(gpu::DeviceContext* context) {
  // Corner k of triangle t sits at 3t + k, the order the expansion wrote, so the loop stops at the
  // last triangle with all three corners in cpuVertices.
  for (size_t t = 0; t < faces.size() && 3 * t + 2 < cpuVertices.size(); ++t) {
    const c4eFace& face = faces[t];
    const uint32_t corners[3] = {face.i0, face.i1, face.i2};
    for (int k = 0; k < 3; ++k) cpuVertices[3 * t + static_cast<size_t>(k)].position = Get3(morphPositions, corners[k]);
    if (smooth != 0) {
      for (int k = 0; k < 3; ++k) cpuVertices[3 * t + static_cast<size_t>(k)].normal = Get3(morphNormals, corners[k]);
    } else {
      // The flat normal is the normalised sum of the three interpolated vertex normals, not the
      // cross product of the moved edges.
      const D3DXVECTOR3 n =
          Normalise(Get3(morphNormals, corners[0]) + Get3(morphNormals, corners[1]) + Get3(morphNormals, corners[2]));
      for (int k = 0; k < 3; ++k) cpuVertices[3 * t + static_cast<size_t>(k)].normal = n;
    }
  }
  // Set before the upload, so the new corners can be read through BufferContents even without a
  // context or a buffer.
  refilled = true;
  if (context == nullptr || vertexBuffer == nullptr) return;
  gpu::MappedSubresource mapped;
  if (FAILED(context->Map(vertexBuffer, 0, gpu::MAP_WRITE_DISCARD, 0, &mapped)) || mapped.pData == nullptr) return;
  // Write-discard gives up the old contents, so whole vertices are copied, including the colours,
  // texture coordinates and tangents that did not change.
  const size_t bytes = cpuVertices.size() * sizeof(c4eGpuVertex);
  if (bytes <= vertexBuffer->GetDesc().ByteWidth) std::memcpy(mapped.pData, cpuVertices.data(), bytes);
  context->Unmap(vertexBuffer, 0);
}

std::vector<c4eGpuVertex> c4ePolyObject::BufferContents() const {
  return refilled ? cpuVertices : c4eExpandFilled(*this);
}
