#pragma once
// Shared helpers of the scene tests: a private temporary folder, small scene
// descriptions, and reading a description back through the reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "c4e/c4eReader.h"
#include "c4e/c4eScene.h"
#include "c4e/c4eWriter.h"
#include "core/sysTimer.h"

namespace c4etest {

// A folder of its own below the system's temporary folder, removed with everything in it.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "c4e-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    m_path = pattern;
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
  }
  const std::filesystem::path& Path() const { return m_path; }

private:
  std::filesystem::path m_path;
};

// A clock source that reads a settable time, for a real sysTimer in tests.
class ManualClock : public sysClockSource {
public:
  int64_t PerformanceFrequency() override { return 1000; }
  int64_t PerformanceCounter() override { return now; }
  uint32_t TickCount() override { return static_cast<uint32_t>(now); }
  int64_t now = 0;
};

// g_pTimer for the lifetime of the object, with elapsed and delta set by hand.
class TimerScope {
public:
  TimerScope() : m_timer(m_clock) {
    m_previous = g_pTimer;
    g_pTimer = &m_timer;
  }
  ~TimerScope() { g_pTimer = m_previous; }
  void Set(int64_t elapsed, int64_t delta) {
    m_timer.m_llElapsed = elapsed;
    m_timer.m_llDelta = delta;
  }

private:
  ManualClock m_clock;
  sysTimer m_timer;
  sysTimer* m_previous = nullptr;
};

inline c4eKeyDesc Key(int32_t frame, int32_t interpolation, D3DXVECTOR3 position, D3DXVECTOR3 rotation = {},
                      D3DXVECTOR3 scale = {1.0f, 1.0f, 1.0f}) {
  c4eKeyDesc key;
  key.frame = frame;
  key.interpolation = interpolation;
  key.position = position;
  key.rotation = rotation;
  key.scale = scale;
  return key;
}

// The triangle (0,0,0), (1,0,0), (0,1,0) with texture coordinates (0,0), (1,0), (0,1).
inline c4ePolyObjectDesc Triangle(const std::string& name, c4eId id, const std::string& material) {
  c4ePolyObjectDesc o;
  o.name = name;
  o.id = id;
  o.materialName = material;
  o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  o.triangles = {{0, 1, 2}};
  o.triangleUVs = {c4eFaceUV{0, 0, 1, 0, 0, 1}};
  return o;
}

// One material "red", one triangle using it, a camera and a light aimed at the triangle.
inline c4eSceneDesc SmallScene() {
  c4eSceneDesc s;
  s.name = "small";
  s.objectCount = 3;
  c4eMaterialDesc m;
  m.name = "red";
  m.block1.present = 1;
  m.block1.colour = {1.0f, 0.0f, 0.0f};
  m.block1.level = 0.5f;
  s.materials.push_back(m);
  s.polyobjects.push_back(Triangle("tri", c4eMakeId(7, 0), "red"));
  c4eCameraDesc c;
  c.name = "cam";
  c.id = c4eMakeId(8, 0);
  c.position = {0.0f, 0.0f, -5.0f};
  s.cameras.push_back(c);
  s.environment.colour = {0.1f, 0.1f, 0.1f};
  c4eLightDesc l;
  l.name = "sun";
  l.id = c4eMakeId(9, 0);
  l.targetId = c4eMakeId(7, 0);
  l.includeIds = {c4eMakeId(7, 0)};
  l.colour = {1.0f, 1.0f, 1.0f};
  l.value = 1.0f;
  l.position = {0.0f, 0.0f, -5.0f};
  s.lights.push_back(l);
  return s;
}

// Reads a description back through the reader (no textures, no buffers).
inline std::unique_ptr<c4eScene> ReadBack(const std::vector<uint8_t>& bytes) {
  auto scene = std::make_unique<c4eScene>();
  c4eReadScene(bytes.data(), bytes.size(), *scene, nullptr);
  return scene;
}

inline std::unique_ptr<c4eScene> ReadBack(const c4eSceneDesc& desc) { return ReadBack(c4eWriteScene(desc)); }

// The label a read of these bytes fails with, or "" when it succeeds.
inline std::wstring FailureLabel(const std::vector<uint8_t>& bytes) {
  c4eScene scene;
  try {
    c4eReadScene(bytes.data(), bytes.size(), scene, nullptr);
  } catch (const c4eFormatError& error) {
    return error.label;
  }
  return L"";
}

}  // namespace c4etest
