#pragma once
// The small records of a scene: identifiers, mesh corners and faces, transform keys and
// tracks, vertex-animation frames, and the 76-byte vertex of the scene's vertex buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/sysMath.h"

// A scene object identifier: two 32-bit words, low first; 0 means "none". Identifiers
// are only ever compared for equality.
using c4eId = uint64_t;

// The identifier made of its two words.
constexpr c4eId c4eMakeId(uint32_t low, uint32_t high) {
  return static_cast<c4eId>(low) | (static_cast<c4eId>(high) << 32);
}

// Interpolation codes of keys and morph frames (any other value leaves the evaluated
// values unchanged).
enum c4eInterpolation : int32_t {
  eInterpolationHermite = 1,  // Hermite with zero tangents
  eInterpolationLinear = 2,
  eInterpolationStep = 3,     // hold the earlier key
};

// Milliseconds per stored frame number (25 frames per second).
constexpr uint32_t kC4eFrameMilliseconds = 40;

// A frame number's time in milliseconds, computed in 32-bit arithmetic as the format does.
constexpr uint32_t c4eFrameTime(int32_t frame) {
  return static_cast<uint32_t>(frame) * kC4eFrameMilliseconds;
}

// One vertex of the file's shared vertex list.
struct c4eVertex {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;        // accumulated by the buffer builder, then normalised
  uint32_t vertexIndex = 0;  // 0-based position in the file
};

// One triangle: three indices into the vertex list and its per-face vectors.
struct c4eFace {
  uint32_t i0 = 0, i1 = 0, i2 = 0;
  D3DXVECTOR3 normal, tangent, binormal;  // filled by the buffer builder
};

// Texture coordinates of a triangle's three corners, in index order.
struct c4eFaceUV {
  float u0 = 0.0f, v0 = 0.0f;
  float u1 = 0.0f, v1 = 0.0f;
  float u2 = 0.0f, v2 = 0.0f;
};

// One key of a transform track.
struct c4eKey {
  int32_t frame = 0;
  uint32_t time = 0;  // frame × 40 ms
  int32_t interpolation = 0;
  D3DXVECTOR3 scale, rotation, position;
};

// A transform track: its keys (ascending frames) and the values evaluated by the last
// update.
struct c4eTrack {
  D3DXVECTOR3 scale, rotation, position;
  D3DXQUATERNION orientation{0.0f, 0.0f, 0.0f, 1.0f};
  uint32_t keyCount = 0;
  std::vector<c4eKey> keys;
};

// One frame of a mesh's vertex animation: positions of every vertex, and the normals the
// buffer builder accumulates from them.
struct c4eMorphFrame {
  uint32_t vertexCount = 0;
  int32_t frame = 0;
  uint32_t time = 0;  // frame × 40 ms
  int32_t interpolation = 0;
  std::vector<float> positions;  // 3 × vertexCount
  std::vector<float> normals;    // 3 × vertexCount, zero until the buffer builder fills them
};

// The vertex of the scene's vertex buffers and of the scene shader's input layout.
struct c4eGpuVertex {
  D3DXVECTOR3 position;   // POSITION, offset 0
  D3DXVECTOR3 normal;     // NORMAL, offset 12
  D3DXVECTOR4 colour;     // COLOR, offset 24
  D3DXVECTOR2 texcoord;   // TEXCOORD, offset 40
  D3DXVECTOR3 tangent;    // TANGENT, offset 48
  D3DXVECTOR3 binormal;   // BINORMAL, offset 60
  uint32_t vertexIndex = 0;  // INDEX, offset 72
};

static_assert(sizeof(c4eGpuVertex) == 76, "the scene vertex is 76 bytes");
static_assert(offsetof(c4eGpuVertex, normal) == 12 && offsetof(c4eGpuVertex, colour) == 24 &&
              offsetof(c4eGpuVertex, texcoord) == 40 && offsetof(c4eGpuVertex, tangent) == 48 &&
              offsetof(c4eGpuVertex, binormal) == 60 && offsetof(c4eGpuVertex, vertexIndex) == 72);
