// The CPU device's inline lane: a chain that goes from a large target through small
// ones and back draws exactly what the device draws without the lane, with the validation
// layer watching both devices, and the small passes really run on the lane. The lane's
// device starts no rasterizer threads, and the environment it needs for that is never
// changed while another thread could read it.
#include <dirent.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "gpu_fixture.h"
#include "rect_helper.h"

namespace {

// The threads of this process, read from /proc.
long ProcessThreads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::strtol(line.c_str() + 8, nullptr, 10);
  return -1;
}

// The thread count at every change of LP_NUM_THREADS in this process.
std::mutex g_envMutex;
std::vector<long> g_threadsAtChange;

void NoteChange(const char* name) {
  if (!name || std::string(name) != "LP_NUM_THREADS") return;
  const long threads = ProcessThreads();
  std::lock_guard<std::mutex> lock(g_envMutex);
  g_threadsAtChange.push_back(threads);
}

}  // namespace

// Observers over the C library's own functions: each notes the change, then makes it.
extern "C" int setenv(const char* name, const char* value, int replace) noexcept {
  NoteChange(name);
  static auto real = reinterpret_cast<int (*)(const char*, const char*, int)>(dlsym(RTLD_NEXT, "setenv"));
  return real(name, value, replace);
}

extern "C" int unsetenv(const char* name) noexcept {
  NoteChange(name);
  static auto real = reinterpret_cast<int (*)(const char*)>(dlsym(RTLD_NEXT, "unsetenv"));
  return real(name);
}

namespace gpu_test {
namespace {

struct ChainResult {
  std::vector<uint8_t> small, large;
  gpu::ContextCounters counters;
  bool lane = false;  // the device made its inline lane
  std::vector<std::string> messages;
  size_t rasterizers = 0;  // the driver's rasterizer threads while the device is alive
};

// The CPU driver names its rasterizer threads "llvmpipe-N".
size_t RasterizerThreads() {
  size_t n = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  while (dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("llvmpipe-", 0) == 0) ++n;
  }
  closedir(tasks);
  return n;
}

struct TexParams {
  float uvMap[4];
  float sizeLod[4];
};

// The chain on a device made with VORTEX_GPU_INLINE as given.
ChainResult RunChain(const char* inlineSetting) {
  ChainResult out;
  std::mutex mutex;
  setenv("VORTEX_GPU_INLINE", inlineSetting, 1);
  gpu::DeviceCreateInfo info;
  info.EnableValidation = true;
  info.EnableWindowSurfaces = false;
  info.OnValidationMessage = [&](const char* m) {
    std::lock_guard<std::mutex> lock(mutex);
    out.messages.emplace_back(m);
  };
  gpu::Device* raw = nullptr;
  gpu::DeviceContext* ctx = nullptr;
  const HRESULT created = gpu::CreateDevice(info, &raw, &ctx);
  unsetenv("VORTEX_GPU_INLINE");
  EXPECT_EQ(created, S_OK);
  if (FAILED(created)) return out;
  Ptr<gpu::Device> device(raw);
  out.lane = device->HasInlineLane();
  out.rasterizers = RasterizerThreads();

  Ptr<gpu::VertexShader> rectVS = MakeVS(device.get(), "rect_VS");
  Ptr<gpu::PixelShader> colorPS = MakePS(device.get(), "color_PS"), texturePS = MakePS(device.get(), "texture_PS");
  Ptr<gpu::Buffer> rectCB = MakeDynamicCB(device.get(), sizeof(RectParams));
  Ptr<gpu::Buffer> texCB = MakeDynamicCB(device.get(), sizeof(TexParams));
  auto write = [&](gpu::Buffer* b, const void* data, size_t bytes) { WriteBuffer(ctx, b, data, bytes); };
  auto bind = [&](const Target& t, uint32_t w, uint32_t h, gpu::DepthStencilView* dsv) {
    gpu::ShaderResourceView* none = nullptr;
    ctx->PSSetShaderResources(0, 1, &none);
    gpu::RenderTargetView* rtv = t.rtv.get();
    ctx->OMSetRenderTargets(1, &rtv, dsv);
    gpu::Viewport vp;
    vp.Width = static_cast<float>(w);
    vp.Height = static_cast<float>(h);
    vp.MaxDepth = 1.0f;
    ctx->RSSetViewports(1, &vp);
  };
  auto rect = [&](float x0, float y0, float x1, float y1, const float color[4], float z) {
    RectParams p = {{x0, y0, x1, y1}, {color[0], color[1], color[2], color[3]}, {z, 0, 0, 0}};
    write(rectCB.get(), &p, sizeof(p));
    gpu::Buffer* cb = rectCB.get();
    ctx->VSSetConstantBuffers(0, 1, &cb);
    ctx->PSSetShader(colorPS.get());
    ctx->Draw(6, 0);
  };
  // The whole target from `from`, its uv scaled and shifted.
  auto sample = [&](gpu::ShaderResourceView* from, uint32_t w, uint32_t h, float shift) {
    const TexParams p = {{1.0f, 1.0f, shift, 0.0f}, {float(w), float(h), 0.0f, 0.0f}};
    write(texCB.get(), &p, sizeof(p));
    const float unused[4] = {0, 0, 0, 0};
    RectParams r = {{-1, -1, 1, 1}, {unused[0], unused[1], unused[2], unused[3]}, {0.5f, 0, 0, 0}};
    write(rectCB.get(), &r, sizeof(r));
    gpu::Buffer* vcb = rectCB.get();
    gpu::Buffer* pcb = texCB.get();
    ctx->VSSetConstantBuffers(0, 1, &vcb);
    ctx->PSSetConstantBuffers(0, 1, &pcb);
    ctx->PSSetShaderResources(0, 1, &from);
    ctx->PSSetShader(texturePS.get());
    ctx->Draw(6, 0);
  };

  ctx->IASetInputLayout(nullptr);
  ctx->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  ctx->VSSetShader(rectVS.get());
  gpu::SamplerDesc sd;
  sd.Filter = gpu::FILTER_MIN_MAG_MIP_LINEAR;
  sd.AddressU = sd.AddressV = sd.AddressW = gpu::TEXTURE_ADDRESS_WRAP;
  Ptr<gpu::SamplerState> sampler;
  EXPECT_EQ(device->CreateSamplerState(sd, sampler.Put()), S_OK);
  gpu::SamplerState* s = sampler.get();
  ctx->PSSetSamplers(0, 1, &s);

  constexpr uint32_t kLargeW = 320, kLargeH = 180, kSmallW = 80, kSmallH = 45;
  Target large, result, small[2];
  MakeTarget(device.get(), kLargeW, kLargeH, gpu::FORMAT_R8G8B8A8_UNORM, &large);
  MakeTarget(device.get(), kLargeW, kLargeH, gpu::FORMAT_R8G8B8A8_UNORM, &result);
  for (Target& t : small) MakeTarget(device.get(), kSmallW, kSmallH, gpu::FORMAT_R8G8B8A8_UNORM, &t);
  Depth depth;
  MakeDepth(device.get(), kSmallW, kSmallH, &depth);

  // Two frames: the second reuses every handle the first made on the lane.
  for (int frame = 0; frame < 2; ++frame) {
    const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    ctx->ClearRenderTargetView(large.rtv.get(), grey);
    bind(large, kLargeW, kLargeH, nullptr);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    rect(-1.0f, -1.0f, 0.0f, 0.5f, red, 0.5f);
    rect(0.0f, -0.5f, 1.0f, 1.0f, green, 0.5f);
    rect(-0.5f, 0.25f, 0.5f, 0.75f, blue, 0.5f);

    // Down into the small targets, back and forth; each pass clears depth and the target
    // it draws (clears folded into the pass), samples the other and draws a rectangle that
    // the depth test keeps to its own half.
    gpu::ShaderResourceView* from = large.srv.get();
    for (uint32_t i = 0; i < 7; ++i) {
      Target& to = small[i % 2];
      const float black[4] = {0, 0, 0, 0};
      ctx->ClearRenderTargetView(to.rtv.get(), black);
      ctx->ClearDepthStencilView(depth.dsv.get(), gpu::CLEAR_DEPTH, 1.0f, 0);
      bind(to, kSmallW, kSmallH, depth.dsv.get());
      sample(from, kSmallW, kSmallH, 0.03f * float(i + frame));
      const float mark[4] = {0.1f * float(i), 0.5f, 1.0f - 0.1f * float(i), 1.0f};
      rect(-0.9f + 0.1f * float(i), -0.9f, -0.5f + 0.1f * float(i), 0.9f, mark, 0.25f);
      from = to.srv.get();
    }
    bind(result, kLargeW, kLargeH, nullptr);
    sample(from, kLargeW, kLargeH, 0.0f);
    ctx->Flush();
  }
  EXPECT_EQ(ctx->ReadbackRGBA8(small[0].tex.get(), 0, &out.small), S_OK);
  EXPECT_EQ(ctx->ReadbackRGBA8(result.tex.get(), 0, &out.large), S_OK);
  out.counters = ctx->GetCounters();

  // Objects with handles on both lanes go while frames are in flight.
  for (Target& t : small) t = Target{};
  depth = Depth{};
  ctx->ClearState();
  for (int i = 0; i < 3; ++i) ctx->Flush();
  device->WaitIdle();
  return out;
}


TEST(InlineLane, SmallPassesDrawWhatTheMainLaneDraws) {
  if (ReadShader("rect_VS").empty()) GTEST_SKIP() << "the test shaders are not built";
  const ChainResult with = RunChain("1");
  const ChainResult without = RunChain("0");
  for (const ChainResult* r : {&with, &without}) {
    std::string all;
    for (const std::string& m : r->messages) all += m + "\n";
    EXPECT_TRUE(r->messages.empty()) << all;
  }
  ASSERT_FALSE(with.large.empty());
  EXPECT_TRUE(with.small == without.small);
  EXPECT_TRUE(with.large == without.large);
  // Not a blank that happens to agree: the result shows the marks and the scene.
  std::set<uint32_t> colours;
  for (uint32_t y = 0; y < 180; y += 5)
    for (uint32_t x = 0; x < 320; x += 5) colours.insert(At(with.large, 320, x, y));
  EXPECT_GE(colours.size(), 8u);

  EXPECT_FALSE(without.lane);
  EXPECT_EQ(without.counters.InlinePasses, 0u);
  EXPECT_EQ(without.counters.HandOvers, 0u);
  // A CPU device whose driver cannot share host memory with a second device has no lane
  // (and neither has one told to start no rasterizer threads).
  if (with.lane) {
    // Seven small passes a frame on the lane; the large ones and the read-back on the main one.
    EXPECT_EQ(with.counters.InlinePasses, 14u);
    EXPECT_GE(with.counters.HandOvers, 4u);
  }
}

TEST(InlineLane, NoRasterizerThreadsAndNoEnvironmentChangeUnderOtherThreads) {
  if (ReadShader("rect_VS").empty()) GTEST_SKIP() << "the test shaders are not built";
  const char* before = std::getenv("LP_NUM_THREADS");
  const std::string threadsBefore = before ? before : "(unset)";
  // As the programs do: ask about the adapter before anything else starts threads.
  gpu::AdapterInfo adapter;
  EXPECT_EQ(gpu::GetPreferredAdapterInfo(&adapter), S_OK);
  // Without first: the lane's instance outlives its device, and so would the rasterizer
  // threads it must not have.
  const ChainResult without = RunChain("0");
  const ChainResult with = RunChain("1");
  const char* after = std::getenv("LP_NUM_THREADS");
  EXPECT_EQ(after ? after : "(unset)", threadsBefore);
  {
    std::lock_guard<std::mutex> lock(g_envMutex);
    for (long threads : g_threadsAtChange) EXPECT_EQ(threads, 1) << "LP_NUM_THREADS changed under other threads";
  }
  if (!with.lane) return;
  EXPECT_EQ(with.counters.InlinePasses, 14u);
  // The lane adds none of its own; the main device keeps its threads (the lane's setting
  // is not the whole process's).
  EXPECT_LE(with.rasterizers, without.rasterizers);
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_GT(with.rasterizers, 0u);
  }
}

}  // namespace
}  // namespace gpu_test
