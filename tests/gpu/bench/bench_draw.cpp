// Recording cost of the immediate context: a draw with a state change and a constant
// buffer map, and a frame of 300 such draws. Heap allocations on the recording thread
// are counted with a replaced operator new; once the pipeline cache is warm a draw
// must allocate nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "tests/support/countingAllocator.h"

namespace {

constexpr uint32_t kDrawsPerFrame = 300;

std::vector<uint8_t> ReadShader(const char* name) {
  std::ifstream f(std::string(GPU_TEST_SHADERS) + "/" + name + ".cso", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// One device, one target and the objects a draw of the demo's 2D passes touches.
struct Scene {
  gpu::Device* device = nullptr;
  gpu::DeviceContext* ctx = nullptr;
  gpu::SwapChain* swap = nullptr;
  gpu::Texture2D* back = nullptr;
  gpu::RenderTargetView* rtv = nullptr;
  gpu::VertexShader* vs = nullptr;
  gpu::PixelShader* ps = nullptr;
  gpu::Buffer* cb = nullptr;
  gpu::BlendState* blends[2] = {};
  bool ok = false;

  Scene() {
    gpu::DeviceCreateInfo info;
    info.EnableWindowSurfaces = false;
    if (FAILED(gpu::CreateDevice(info, &device, &ctx))) return;
    gpu::SwapChainDesc sd;
    sd.Width = 64;
    sd.Height = 64;
    if (FAILED(device->CreateHeadlessSwapChain(sd, &swap)) || FAILED(swap->GetBuffer(0, &back)) ||
        FAILED(device->CreateRenderTargetView(back, nullptr, &rtv)))
      return;
    const auto vsCode = ReadShader("rect_VS"), psCode = ReadShader("color_PS");
    if (FAILED(device->CreateVertexShader(vsCode.data(), vsCode.size(), &vs)) ||
        FAILED(device->CreatePixelShader(psCode.data(), psCode.size(), &ps)))
      return;
    gpu::BufferDesc bd;
    bd.ByteWidth = 48;
    bd.Usage = gpu::USAGE_DYNAMIC;
    bd.BindFlags = gpu::BIND_CONSTANT_BUFFER;
    bd.CPUAccessFlags = gpu::CPU_ACCESS_WRITE;
    if (FAILED(device->CreateBuffer(bd, nullptr, &cb))) return;
    gpu::BlendDesc blend;
    if (FAILED(device->CreateBlendState(blend, &blends[0]))) return;
    blend.RenderTarget[0].BlendEnable = true;
    blend.RenderTarget[0].SrcBlend = gpu::BLEND_ONE;
    blend.RenderTarget[0].DestBlend = gpu::BLEND_ONE;
    if (FAILED(device->CreateBlendState(blend, &blends[1]))) return;

    gpu::Viewport vp{0, 0, 64, 64, 0, 1};
    ctx->RSSetViewports(1, &vp);
    ctx->OMSetRenderTargets(1, &rtv, nullptr);
    ctx->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ctx->VSSetShader(vs);
    ctx->PSSetShader(ps);
    ok = true;
    // Warm up: both pipelines built, the upload ring grown, every frame slot used once.
    for (int f = 0; f < 4; ++f) Frame();
  }

  ~Scene() {
    for (gpu::Object* o : {static_cast<gpu::Object*>(cb), static_cast<gpu::Object*>(ps),
                           static_cast<gpu::Object*>(vs), static_cast<gpu::Object*>(rtv),
                           static_cast<gpu::Object*>(back), static_cast<gpu::Object*>(swap),
                           static_cast<gpu::Object*>(blends[0]), static_cast<gpu::Object*>(blends[1])})
      if (o) o->Release();
    if (device) device->Release();
  }

  // One draw as the wrappers issue it: a state change, a write-discard map, the bind, the draw.
  void Draw(uint32_t i) {
    const float zero[4] = {0, 0, 0, 0};
    ctx->OMSetBlendState(blends[i & 1], zero, 0xFFFFFFFFu);
    gpu::MappedSubresource m;
    ctx->Map(cb, 0, gpu::MAP_WRITE_DISCARD, 0, &m);
    const float x = -1.0f + (i % 20) * 0.1f, y = -1.0f + (i / 20 % 20) * 0.1f;
    const float data[12] = {x, y, x + 0.1f, y + 0.1f, 0.01f, 0.02f, 0.03f, 1.0f, 0.5f, 0, 0, 0};
    std::memcpy(m.pData, data, sizeof(data));
    ctx->Unmap(cb, 0);
    ctx->VSSetConstantBuffers(0, 1, &cb);
    ctx->Draw(6, 0);
  }

  void Frame() {
    for (uint32_t i = 0; i < kDrawsPerFrame; ++i) Draw(i);
    swap->Present(0);
  }
};

Scene& GetScene() {
  static Scene scene;
  return scene;
}

// Per draw; the frame is presented every 300 draws outside the timed region.
void BM_DrawWithStateChangeAndMap(benchmark::State& state) {
  Scene& s = GetScene();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  uint64_t draws = 0, allocations = 0;
  uint32_t i = 0;
  for (auto _ : state) {
    testsupport::AllocationCount count;
    count.Start();
    s.Draw(i);
    allocations += count.Stop();
    ++draws;
    if (++i == kDrawsPerFrame) {
      state.PauseTiming();
      s.swap->Present(0);
      i = 0;
      state.ResumeTiming();
    }
  }
  state.counters["allocs_per_draw"] = benchmark::Counter(draws ? double(allocations) / double(draws) : 0.0);
}
BENCHMARK(BM_DrawWithStateChangeAndMap);

// A frame of 300 draws; the time is that of recording only (Present excluded).
void BM_RecordFrameOf300Draws(benchmark::State& state) {
  Scene& s = GetScene();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  uint64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    testsupport::AllocationCount count;
    const auto start = std::chrono::steady_clock::now();
    count.Start();
    for (uint32_t i = 0; i < kDrawsPerFrame; ++i) s.Draw(i);
    allocations += count.Stop();
    const auto end = std::chrono::steady_clock::now();
    ++frames;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    s.swap->Present(0);
  }
  state.counters["allocs_per_frame"] = benchmark::Counter(frames ? double(allocations) / double(frames) : 0.0);
}
BENCHMARK(BM_RecordFrameOf300Draws)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
