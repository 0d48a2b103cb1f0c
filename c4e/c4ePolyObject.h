#pragma once
// A polyobject: a mesh (shared vertex list, triangles, per-corner texture coordinates,
// optional vertex animation) or an object without geometry that only carries a transform.
//
// Each mesh is drawn as a non-indexed triangle list of 76-byte vertices: triangle t owns
// vertices 3t, 3t + 1, 3t + 2, and the index buffer is the identity 0 … 3n − 1. Normals
// are smoothed per file vertex (smooth ≠ 0) or flat per triangle; tangent and binormal
// are per triangle, from the texture coordinates.
//
// Choices of this implementation:
// - A triangle whose texture coordinates are degenerate (the tangent frame's determinant
//   is 0, or the result is not finite) gets a zero tangent and binormal, so no NaN or
//   infinity ever reaches a vertex buffer. Zero-area triangles get a zero face normal.
// - A mesh with no material gets the colour kC4eFallbackColour in its vertices.
// - The loader rejects meshes whose corner indices lie outside the vertex list or whose
//   morph frames hold another vertex count than the mesh; the builder still reads every
//   vertex through a bounds check (a corner outside the list is the origin) for records
//   made elsewhere.
// - The vertex-index field of a morphing mesh keeps the file vertex indices after every
//   refill (the refill writes positions and normals only).
#include <cstdint>
#include <string>
#include <vector>

#include "c4e/c4eNode.h"
#include "c4e/c4eTypes.h"

namespace gpu {
class Buffer;
class Device;
class DeviceContext;
}  // namespace gpu

class c4eMaterial;

// Colour of a mesh that is linked to no material: white, alpha 0 like loaded colours.
inline const D3DXVECTOR4 kC4eFallbackColour{1.0f, 1.0f, 1.0f, 0.0f};

class c4ePolyObject : public c4eNode {
public:
  c4ePolyObject() = default;
  // Releases the index buffer, then the vertex buffer.
  ~c4ePolyObject() override;
  c4ePolyObject(const c4ePolyObject&) = delete;
  c4ePolyObject& operator=(const c4ePolyObject&) = delete;

  // Buffer preparation at the end of loading: sizes the morph work arrays when the mesh
  // has vertex animation, then InitializeBuffers on `device`.
  void PrepareBuffers(gpu::Device* device);

  // Expands the mesh (filling the face and vertex normals, tangents and binormals),
  // prepares the morph frames and creates the vertex and index buffers (a mesh without
  // vertex animation with its equal corners shared, see c4eShareCorners). Throws
  // sysException (HRESULT form) when the device refuses a buffer. Returns true.
  bool InitializeBuffers(gpu::Device* device);

  // The CPU part of InitializeBuffers: fills the face normals, tangents and binormals
  // and the vertex normals, prepares the morph frames and cpuVertices, and returns the
  // expanded vertices (3 × triangle count).
  std::vector<c4eGpuVertex> BuildVertices();

  // After the animation step has filled morphPositions and morphNormals: rewrites
  // cpuVertices' positions and normals and uploads them with write-discard. A failed map
  // leaves the buffer as it was, silently.
  void RefillVertexBuffer(gpu::DeviceContext* context);

  // The corners the buffers draw now: cpuVertices once a refill has run, else the
  // expansion of the base mesh (what InitializeBuffers uploads, there with equal corners
  // shared).
  std::vector<c4eGpuVertex> BufferContents() const;

  // The position of file vertex `index`, or the origin for an index outside the list.
  D3DXVECTOR3 VertexPosition(uint32_t index) const;

  int32_t visible = 1;
  uint8_t fresnel = 0, wn = 0, wi = 0;  // from the name tags "[fresnel]", "[wn]", "[wi]"
  c4eMaterial* material = nullptr;      // borrowed from the scene's list; null if unmatched
  std::wstring materialName;
  uint8_t smooth = 0;
  D3DXVECTOR2 uvTiling;  // (0, 0) for the material name "none"
  uint32_t vertexCount = 0;
  uint32_t triangleCount = 0;
  gpu::Buffer* vertexBuffer = nullptr;  // owned
  gpu::Buffer* indexBuffer = nullptr;   // owned
  uint8_t hasMorph = 0;
  uint32_t morphFrameCount = 0;
  std::vector<c4eMorphFrame> morphFrames;
  std::vector<float> morphPositions;       // 3 × vertex count, morphing meshes only
  std::vector<float> morphNormals;         // 3 × vertex count, morphing meshes only
  std::vector<c4eGpuVertex> cpuVertices;   // 3 × triangle count, morphing meshes only
  bool refilled = false;                   // a refill has written cpuVertices
  std::vector<c4eVertex> vertices;
  std::vector<c4eFace> faces;
  std::vector<c4eFaceUV> faceUVs;

private:
  // Steps 1–4 of the building: fills face and vertex vectors and returns the expansion.
  std::vector<c4eGpuVertex> Expand();
  void PrepareMorph();
};

// The expansion of a mesh whose face and vertex vectors are already filled (the second
// pass of the builder).
std::vector<c4eGpuVertex> c4eExpandFilled(const c4ePolyObject& object);

// Turns the expanded corners into the vertices an index list draws them from: corners
// equal in every attribute become one vertex, so the vertex shader runs once for each
// (the driver reuses a vertex for an index it has just seen). Without `tangentFrame` the
// tangents and binormals, which only a normal map reads, are zeroed first. `indices` gets
// one index per corner, in the corners' order.
void c4eShareCorners(std::vector<c4eGpuVertex>& corners, std::vector<uint32_t>& indices, bool tangentFrame);
