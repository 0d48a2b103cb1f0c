// Fuzz target: the scene file reader, the mesh expansion and the animation step, all on
// the CPU. Each input is read as a whole scene file (map names go to a texture source
// that only counts them), then finalised as the loader does without its buffer upload:
// end time, material links, morph work arrays and the vertex expansion of every mesh;
// then a few animation steps at times taken from the scene itself. Besides the
// sanitizers, the target checks what the reader promises its callers: corner indices
// inside the vertex list, morph frames of the mesh's vertex count, and an expansion of
// three vertices per textured triangle.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "c4e/c4eLoader.h"
#include "c4e/c4eReader.h"
#include "c4e/c4eScene.h"
#include "core/sysException.h"
#include "core/sysTimer.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_c4e: %s\n", what);
  std::abort();
}

// Counts the map names a scene asks for; no view is made.
class CountingTextures : public c4eTextureSource {
public:
  gpu::ShaderResourceView* LoadTexture(const std::wstring&) override {
    ++count;
    return nullptr;
  }
  gpu::ShaderResourceView* LoadCubeTexture(const std::wstring& name) override { return LoadTexture(name); }
  size_t count = 0;
};

// A clock whose time the target sets; the scene reads it through g_pTimer.
class FixedClock : public sysClockSource {
public:
  int64_t PerformanceFrequency() override { return 1000; }
  int64_t PerformanceCounter() override { return 0; }
  uint32_t TickCount() override { return 0; }
};

bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckMesh(c4ePolyObject& object) {
  for (const c4eFace& face : object.faces) {
    if (face.i0 >= object.vertices.size() || face.i1 >= object.vertices.size() || face.i2 >= object.vertices.size())
      Fail("the reader accepted a corner outside the vertex list");
  }
  for (const c4eMorphFrame& frame : object.morphFrames) {
    if (frame.vertexCount != object.vertexCount || frame.positions.size() != size_t{3} * object.vertexCount)
      Fail("the reader accepted a morph frame of another vertex count");
  }
  // The loader's PrepareBuffers without the device.
  if (object.hasMorph != 0) {
    object.morphPositions.assign(size_t{3} * object.vertexCount, 0.0f);
    object.morphNormals.assign(size_t{3} * object.vertexCount, 0.0f);
    object.cpuVertices.assign(size_t{3} * object.triangleCount, c4eGpuVertex{});
  }
  const std::vector<c4eGpuVertex> expanded = object.BuildVertices();
  const size_t triangles = std::min(object.faces.size(), object.faceUVs.size());
  if (expanded.size() != 3 * triangles) Fail("the expansion is not three vertices per triangle");
  for (const c4eGpuVertex& v : expanded) {
    if (!Finite(v.tangent) || !Finite(v.binormal)) Fail("a tangent frame that is not finite reached a vertex");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy: a read one byte past the end must hit the sanitizer's redzone.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::copy(data, data + size, bytes.get());

  c4eScene scene;
  CountingTextures textures;
  try {
    c4eReadScene(bytes.get(), size, scene, &textures);
  } catch (const c4eFormatError& error) {
    if (error.label == nullptr || error.label[0] == L'\0') Fail("a format error without a label");
    return 0;
  }

  scene.ComputeEndTime();
  c4eLinkMaterials(scene);
  for (const auto& object : scene.polyobjects)
    if (object->noGeometry == 0) CheckMesh(*object);

  FixedClock clock;
  sysTimer timer(clock);
  sysTimer* const previous = g_pTimer;
  g_pTimer = &timer;
  // Steps at the start, inside and past the end of the scene's animation.
  const int64_t end = static_cast<int64_t>(scene.endTime);
  const int64_t steps[][2] = {{0, 0}, {40, 40}, {end / 2, end / 2 - 40}, {end, end / 2}, {end + 40, 40}};
  try {
    for (const auto& step : steps) {
      timer.m_llElapsed = step[0];
      timer.m_llDelta = step[1];
      scene.Update();
    }
  } catch (const sysException&) {
    // A light whose target is not in the scene: the scene's own error.
  }
  g_pTimer = previous;
  return 0;
}
