/*
 * Gives each test a fresh device with validation on and fails the test at its end if any message
 * was logged. SetUp empties a log shared by the whole process; TearDown flushes, waits and
 * releases the device before it reads that log. In between, the helpers load compiled shaders,
 * make targets and constant buffers, and read images back for pixel checks. Several fixture
 * methods only pass their own device or context to free functions that work with any.
 */
#include "gpu_fixture.h"

#include <mutex>

namespace gpu_test {

namespace {
// Guards g_messages. The validation callback captures nothing, so it can reach the log only
// through globals.
std::mutex g_mutex;
std::vector<std::string> g_messages;
}  // namespace

std::vector<uint8_t> ReadShader(const std::string& name) {
  std::ifstream f(std::string(GPU_TEST_SHADERS) + "/" + name + ".cso", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

uint32_t At(const std::vector<uint8_t>& px, uint32_t w, uint32_t x, uint32_t y) {
  // Four bytes a pixel, rows tightly packed: with w = 8, pixel (4, 4) starts at byte (4 * 8 + 4) *
  // 4 = 144. There is no range check, so x and y must lie inside the image.
  const size_t i = (static_cast<size_t>(y) * w + x) * 4;
  return (uint32_t(px[i]) << 24) | (uint32_t(px[i + 1]) << 16) | (uint32_t(px[i + 2]) << 8) | px[i + 3];
}

void GpuTest::SetUp() {
  {
    // The lock ends with this block, before CreateDevice: the callback takes the same
    // non-recursive mutex and would deadlock on a message raised during creation.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_messages.clear();
  }
  gpu::DeviceCreateInfo info;
  info.EnableValidation = true;
  info.EnableWindowSurfaces = false;
  info.OnValidationMessage = [](const char* m) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_messages.emplace_back(m);
  };
  ASSERT_EQ(gpu::CreateDevice(info, &device, &ctx), S_OK);
}

void GpuTest::TearDown() {
  // TearDown also runs after a failed SetUp, when there may be no device.
  if (device) {
    // Shader and state objects of the test fixture are released by their owners'
    // destructors, which ran before TearDown.
    ctx->Flush();
    device->WaitIdle();
    device->Release();
  }
  // Taken only after the release, so messages from the flush, wait and release can still enter the
  // log and count against this test.
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string all;
  for (const std::string& m : g_messages) all += m + "\n";
  EXPECT_TRUE(g_messages.empty()) << all;
}

// A failed ASSERT returns from this helper alone: the caller goes on, with the remaining members
// of t not made.
void MakeTarget(gpu::Device* device, uint32_t w, uint32_t h, gpu::FORMAT format, Target* t) {
  gpu::Texture2DDesc d;
  d.Width = w;
  d.Height = h;
  d.Format = format;
  d.BindFlags = gpu::BIND_RENDER_TARGET | gpu::BIND_SHADER_RESOURCE;
  ASSERT_EQ(device->CreateTexture2D(d, nullptr, t->tex.Put()), S_OK);
  ASSERT_EQ(device->CreateRenderTargetView(t->tex.get(), nullptr, t->rtv.Put()), S_OK);
  ASSERT_EQ(device->CreateShaderResourceView(t->tex.get(), nullptr, t->srv.Put()), S_OK);
}

void MakeDepth(gpu::Device* device, uint32_t w, uint32_t h, Depth* dp) {
  gpu::Texture2DDesc d;
  d.Width = w;
  d.Height = h;
  d.Format = gpu::FORMAT_D24_UNORM_S8_UINT;
  d.BindFlags = gpu::BIND_DEPTH_STENCIL;
  ASSERT_EQ(device->CreateTexture2D(d, nullptr, dp->tex.Put()), S_OK);
  ASSERT_EQ(device->CreateDepthStencilView(dp->tex.get(), nullptr, dp->dsv.Put()), S_OK);
}

void GpuTest::MakeTarget(uint32_t w, uint32_t h, gpu::FORMAT format, Target* t) {
  gpu_test::MakeTarget(device, w, h, format, t);
}

void GpuTest::MakeDepth(uint32_t w, uint32_t h, Depth* d) { gpu_test::MakeDepth(device, w, h, d); }

Ptr<gpu::VertexShader> MakeVS(gpu::Device* device, const std::string& name) {
  const auto code = ReadShader(name);
  Ptr<gpu::VertexShader> s;
  // EXPECT, since ASSERT cannot be used in a function that returns a value; after a failure the
  // test continues with whatever s holds.
  EXPECT_EQ(device->CreateVertexShader(code.data(), code.size(), s.Put()), S_OK) << name;
  return s;
}

Ptr<gpu::GeometryShader> GpuTest::GS(const std::string& name) {
  const auto code = ReadShader(name);
  Ptr<gpu::GeometryShader> s;
  EXPECT_EQ(device->CreateGeometryShader(code.data(), code.size(), s.Put()), S_OK) << name;
  return s;
}

Ptr<gpu::PixelShader> MakePS(gpu::Device* device, const std::string& name) {
  const auto code = ReadShader(name);
  Ptr<gpu::PixelShader> s;
  EXPECT_EQ(device->CreatePixelShader(code.data(), code.size(), s.Put()), S_OK) << name;
  return s;
}

Ptr<gpu::ComputeShader> GpuTest::CS(const std::string& name) {
  const auto code = ReadShader(name);
  Ptr<gpu::ComputeShader> s;
  EXPECT_EQ(device->CreateComputeShader(code.data(), code.size(), s.Put()), S_OK) << name;
  return s;
}

Ptr<gpu::VertexShader> GpuTest::VS(const std::string& name) { return MakeVS(device, name); }

Ptr<gpu::PixelShader> GpuTest::PS(const std::string& name) { return MakePS(device, name); }

Ptr<gpu::Buffer> MakeDynamicCB(gpu::Device* device, uint32_t bytes) {
  gpu::BufferDesc d;
  d.ByteWidth = bytes;
  d.Usage = gpu::USAGE_DYNAMIC;
  d.BindFlags = gpu::BIND_CONSTANT_BUFFER;
  d.CPUAccessFlags = gpu::CPU_ACCESS_WRITE;
  Ptr<gpu::Buffer> b;
  EXPECT_EQ(device->CreateBuffer(d, nullptr, b.Put()), S_OK);
  return b;
}

Ptr<gpu::Buffer> GpuTest::DynamicCB(uint32_t bytes) { return MakeDynamicCB(device, bytes); }

void WriteBuffer(gpu::DeviceContext* ctx, gpu::Buffer* buffer, const void* data, size_t bytes) {
  gpu::MappedSubresource m;
  // A failed map returns here, before the copy can use m.pData. The data must fit the buffer.
  ASSERT_EQ(ctx->Map(buffer, 0, gpu::MAP_WRITE_DISCARD, 0, &m), S_OK);
  std::memcpy(m.pData, data, bytes);
  ctx->Unmap(buffer, 0);
}

void GpuTest::Write(gpu::Buffer* buffer, const void* data, size_t bytes) { WriteBuffer(ctx, buffer, data, bytes); }

void GpuTest::Bind(gpu::RenderTargetView* rtv, uint32_t w, uint32_t h, gpu::DepthStencilView* dsv) {
  gpu::Viewport vp;
  vp.Width = static_cast<float>(w);
  vp.Height = static_cast<float>(h);
  ctx->RSSetViewports(1, &vp);
  ctx->OMSetRenderTargets(1, &rtv, dsv);
}

std::vector<uint8_t> GpuTest::Pixels(gpu::Texture2D* tex, uint32_t subresource) {
  std::vector<uint8_t> px;
  EXPECT_EQ(ctx->ReadbackRGBA8(tex, subresource, &px), S_OK);
  return px;
}

std::vector<float> GpuTest::Floats(gpu::Texture2D* tex, uint32_t subresource) {
  // Four floats a pixel, for depth images too: depth comes first, then stencil, so pixel (7, 7) of
  // an 8-wide image starts at 252.
  std::vector<float> px;
  EXPECT_EQ(ctx->ReadbackFloat(tex, subresource, &px), S_OK);
  return px;
}

}  // namespace gpu_test
