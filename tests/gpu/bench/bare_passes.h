#pragma once
// The same chain of small passes as bench_passes.cpp, recorded straight on Vulkan with
// the least the passes need: one barrier batch per pass (the previous target becomes a
// texture, this one a target), dynamic rendering, push descriptors, one submit per frame
// and two frames in flight. Its frame time is the floor that the gpu/ backend is held to.
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ChainConfig {
  uint32_t width = 160;
  uint32_t height = 80;
  uint32_t passes = 64;
  uint32_t targets = 8;  // passes cycle through this many RGBA16F targets
  bool clear = false;    // each pass clears its target first
};

class BarePasses {
public:
  // Loads the two shaders' SPIR-V from `shaderDir` (rect_VS.cso, texture_PS.cso).
  BarePasses(const ChainConfig& config, const std::string& shaderDir);
  ~BarePasses();
  BarePasses(const BarePasses&) = delete;
  BarePasses& operator=(const BarePasses&) = delete;

  bool ok() const { return m_ok; }
  const std::string& error() const { return m_error; }
  // Records and submits one frame of the chain (waits for the frame two back).
  void Frame();
  // Waits for everything submitted.
  void Finish();

private:
  struct Impl;
  Impl* m_impl = nullptr;
  bool m_ok = false;
  std::string m_error;
};

}  // namespace bench
