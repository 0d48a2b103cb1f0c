#pragma once
// A device with the validation layer (synchronization validation on) per test; every
// message the layer reports fails the test. Helpers load the test shaders and make
// small targets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gpu/gpu.h"

namespace gpu_test {

// Owns one reference (releases it when it goes).
template <class T>
class Ptr {
public:
  Ptr() = default;
  explicit Ptr(T* p) : m_p(p) {}
  Ptr(const Ptr&) = delete;
  Ptr& operator=(const Ptr&) = delete;
  Ptr(Ptr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
  Ptr& operator=(Ptr&& o) noexcept {
    if (this != &o) {
      Reset();
      m_p = o.m_p;
      o.m_p = nullptr;
    }
    return *this;
  }
  ~Ptr() { Reset(); }
  void Reset() {
    if (m_p) m_p->Release();
    m_p = nullptr;
  }
  T** Put() {
    Reset();
    return &m_p;
  }
  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

private:
  T* m_p = nullptr;
};

std::vector<uint8_t> ReadShader(const std::string& name);

// A colour target: texture, render-target view and shader-resource view.
struct Target {
  Ptr<gpu::Texture2D> tex;
  Ptr<gpu::RenderTargetView> rtv;
  Ptr<gpu::ShaderResourceView> srv;
};

struct Depth {
  Ptr<gpu::Texture2D> tex;
  Ptr<gpu::DepthStencilView> dsv;
};

// The helpers below for any device (a test with devices of its own); the fixture's use its.
void MakeTarget(gpu::Device* device, uint32_t w, uint32_t h, gpu::FORMAT format, Target* t);
void MakeDepth(gpu::Device* device, uint32_t w, uint32_t h, Depth* d);
Ptr<gpu::VertexShader> MakeVS(gpu::Device* device, const std::string& name);
Ptr<gpu::PixelShader> MakePS(gpu::Device* device, const std::string& name);
Ptr<gpu::Buffer> MakeDynamicCB(gpu::Device* device, uint32_t bytes);
// Map(WRITE_DISCARD), copy, Unmap.
void WriteBuffer(gpu::DeviceContext* ctx, gpu::Buffer* buffer, const void* data, size_t bytes);

class GpuTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  void MakeTarget(uint32_t w, uint32_t h, gpu::FORMAT format, Target* t);
  void MakeDepth(uint32_t w, uint32_t h, Depth* d);
  Ptr<gpu::VertexShader> VS(const std::string& name);
  Ptr<gpu::GeometryShader> GS(const std::string& name);
  Ptr<gpu::PixelShader> PS(const std::string& name);
  Ptr<gpu::ComputeShader> CS(const std::string& name);
  // A dynamic constant buffer of `bytes` (a multiple of 16).
  Ptr<gpu::Buffer> DynamicCB(uint32_t bytes);
  // Map(WRITE_DISCARD), copy, Unmap.
  void Write(gpu::Buffer* buffer, const void* data, size_t bytes);
  // Binds one target (and optional depth) with a full viewport.
  void Bind(gpu::RenderTargetView* rtv, uint32_t w, uint32_t h, gpu::DepthStencilView* dsv = nullptr);
  std::vector<uint8_t> Pixels(gpu::Texture2D* tex, uint32_t subresource = 0);
  std::vector<float> Floats(gpu::Texture2D* tex, uint32_t subresource = 0);

  gpu::Device* device = nullptr;
  gpu::DeviceContext* ctx = nullptr;
};

// Pixel (x, y) of an RGBA8 read-back of width w, as 0xRRGGBBAA.
uint32_t At(const std::vector<uint8_t>& px, uint32_t w, uint32_t x, uint32_t y);

}  // namespace gpu_test
