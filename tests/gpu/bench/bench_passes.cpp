// Whole-frame cost of a chain of small full-screen passes (bind a target, sample the
// previous one, draw), the shape of the bloom and flare blurs, through the gpu/ backend
// and through a bare Vulkan replay of the same passes. Frames are timed end to end with
// two in flight, so the figure is GPU throughput plus whatever the CPU adds on top.
// Arguments: passes per frame, clear each target first (0/1), target width and height.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bare_passes.h"
#include "gpu/gpu.h"

namespace {

std::vector<uint8_t> ReadCode(const char* name) {
  std::ifstream f(std::string(GPU_TEST_SHADERS) + "/" + name + ".cso", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

bench::ChainConfig ConfigOf(const benchmark::State& state) {
  bench::ChainConfig c;
  c.passes = static_cast<uint32_t>(state.range(0));
  c.clear = state.range(1) != 0;
  if (state.range(2) > 0) {
    c.width = static_cast<uint32_t>(state.range(2));
    c.height = static_cast<uint32_t>(state.range(3));
  }
  return c;
}

// The chain through the gpu/ API, set up as the post-processing wrappers do it.
class ApiPasses {
public:
  explicit ApiPasses(const bench::ChainConfig& cfg) : m_cfg(cfg) {
    gpu::DeviceCreateInfo info;
    info.EnableWindowSurfaces = false;
    if (FAILED(gpu::CreateDevice(info, &m_device, &m_ctx))) return;
    gpu::SwapChainDesc sd;
    sd.Width = cfg.width;
    sd.Height = cfg.height;
    if (FAILED(m_device->CreateHeadlessSwapChain(sd, &m_swap))) return;
    m_targets.resize(cfg.targets);
    for (Target& t : m_targets) {
      gpu::Texture2DDesc td;
      td.Width = cfg.width;
      td.Height = cfg.height;
      td.Format = gpu::FORMAT_R16G16B16A16_FLOAT;
      td.BindFlags = gpu::BIND_RENDER_TARGET | gpu::BIND_SHADER_RESOURCE;
      if (FAILED(m_device->CreateTexture2D(td, nullptr, &t.tex)) ||
          FAILED(m_device->CreateRenderTargetView(t.tex, nullptr, &t.rtv)) ||
          FAILED(m_device->CreateShaderResourceView(t.tex, nullptr, &t.srv)))
        return;
    }
    const auto vsCode = ReadCode("rect_VS"), psCode = ReadCode("texture_PS");
    if (FAILED(m_device->CreateVertexShader(vsCode.data(), vsCode.size(), &m_vs)) ||
        FAILED(m_device->CreatePixelShader(psCode.data(), psCode.size(), &m_ps)))
      return;
    gpu::BufferDesc bd;
    bd.Usage = gpu::USAGE_DYNAMIC;
    bd.BindFlags = gpu::BIND_CONSTANT_BUFFER;
    bd.CPUAccessFlags = gpu::CPU_ACCESS_WRITE;
    bd.ByteWidth = 48;
    if (FAILED(m_device->CreateBuffer(bd, nullptr, &m_rect))) return;
    bd.ByteWidth = 32;
    if (FAILED(m_device->CreateBuffer(bd, nullptr, &m_params))) return;
    gpu::SamplerDesc samp;
    if (FAILED(m_device->CreateSamplerState(samp, &m_sampler))) return;
    m_ok = true;
  }

  ~ApiPasses() {
    std::vector<gpu::Object*> objects = {m_rect, m_params, m_sampler, m_vs, m_ps, m_swap};
    for (Target& t : m_targets) objects.insert(objects.end(), {t.srv, t.rtv, t.tex});
    for (gpu::Object* o : objects)
      if (o) o->Release();
    if (m_device) m_device->Release();
  }

  bool ok() const { return m_ok; }

  void Frame() {
    gpu::DeviceContext* c = m_ctx;
    const gpu::Viewport vp{0, 0, float(m_cfg.width), float(m_cfg.height), 0, 1};
    c->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    c->VSSetShader(m_vs);
    c->PSSetShader(m_ps);
    c->PSSetSamplers(0, 1, &m_sampler);
    c->RSSetViewports(1, &vp);
    const uint32_t k = static_cast<uint32_t>(m_targets.size());
    for (uint32_t i = 0; i < m_cfg.passes; ++i) {
      Target& dst = m_targets[i % k];
      Target& src = m_targets[(i + k - 1) % k];
      c->OMSetRenderTargets(1, &dst.rtv, nullptr);
      if (m_cfg.clear) {
        const float zero[4] = {0, 0, 0, 0};
        c->ClearRenderTargetView(dst.rtv, zero);
      }
      const float rect[12] = {-1, -1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0};
      const float params[8] = {1, 1, 0, 0, float(m_cfg.width), float(m_cfg.height), 0, 0};
      Write(m_rect, rect, sizeof(rect));
      Write(m_params, params, sizeof(params));
      c->VSSetConstantBuffers(0, 1, &m_rect);
      c->PSSetConstantBuffers(0, 1, &m_params);
      c->PSSetShaderResources(0, 1, &src.srv);
      c->Draw(6, 0);
    }
    m_swap->Present(0);
    ++m_frames;
  }

  void Finish() { m_device->WaitIdle(); }

  // Backend work per pass of the chain, from the context's counters.
  void Report(benchmark::State& state) {
    const gpu::ContextCounters& c = m_ctx->GetCounters();
    const double passes = double(m_cfg.passes) * double(m_frames);
    if (passes <= 0) return;
    state.counters["render_passes_per_pass"] = benchmark::Counter(double(c.RenderPasses) / passes);
    state.counters["barriers_per_pass"] = benchmark::Counter(double(c.Barriers) / passes);
  }
  void ResetCounters() {
    m_ctx->ResetCounters();
    m_frames = 0;
  }

private:
  struct Target {
    gpu::Texture2D* tex = nullptr;
    gpu::RenderTargetView* rtv = nullptr;
    gpu::ShaderResourceView* srv = nullptr;
  };

  void Write(gpu::Buffer* b, const void* data, size_t bytes) {
    gpu::MappedSubresource m;
    if (FAILED(m_ctx->Map(b, 0, gpu::MAP_WRITE_DISCARD, 0, &m))) return;
    std::memcpy(m.pData, data, bytes);
    m_ctx->Unmap(b, 0);
  }

  bench::ChainConfig m_cfg;
  bool m_ok = false;
  uint64_t m_frames = 0;
  gpu::Device* m_device = nullptr;
  gpu::DeviceContext* m_ctx = nullptr;
  gpu::SwapChain* m_swap = nullptr;
  std::vector<Target> m_targets;
  gpu::VertexShader* m_vs = nullptr;
  gpu::PixelShader* m_ps = nullptr;
  gpu::Buffer* m_rect = nullptr;
  gpu::Buffer* m_params = nullptr;
  gpu::SamplerState* m_sampler = nullptr;
};

template <class Chain>
void RunChain(benchmark::State& state, Chain& chain) {
  // Warm-up: pipelines JIT-compiled, upload rings grown, both frame slots used.
  for (int f = 0; f < 3; ++f) chain.Frame();
  chain.Finish();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) chain.Frame();
  chain.Finish();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double passes = double(state.range(0)) * double(state.iterations());
  state.counters["per_pass_us"] = benchmark::Counter(passes > 0 ? seconds * 1e6 / passes : 0.0);
}

void BM_PassChain_Backend(benchmark::State& state) {
  ApiPasses chain(ConfigOf(state));
  if (!chain.ok()) {
    state.SkipWithError("no device");
    return;
  }
  chain.ResetCounters();
  RunChain(state, chain);
  chain.Report(state);
}

void BM_PassChain_BareVulkan(benchmark::State& state) {
  bench::BarePasses chain(ConfigOf(state), GPU_TEST_SHADERS);
  if (!chain.ok()) {
    state.SkipWithError(chain.error().c_str());
    return;
  }
  RunChain(state, chain);
}

// Both chains in one run, a frame of each in turn, each waited for: the machine's load
// drifts over seconds, so alternating frames is what makes the two comparable. Reports
// the median frame of each and their ratio (the goal is at most 1.3).
void BM_PassChain_BackendOverBare(benchmark::State& state) {
  const bench::ChainConfig cfg = ConfigOf(state);
  ApiPasses api(cfg);
  bench::BarePasses bare(cfg, GPU_TEST_SHADERS);
  if (!api.ok() || !bare.ok()) {
    state.SkipWithError("no device");
    return;
  }
  for (int f = 0; f < 3; ++f) {
    api.Frame();
    bare.Frame();
  }
  api.Finish();
  bare.Finish();
  std::vector<double> apiMs, bareMs;
  auto timed = [](auto& chain) {
    const auto start = std::chrono::steady_clock::now();
    chain.Frame();
    chain.Finish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    apiMs.push_back(timed(api));
    bareMs.push_back(timed(bare));
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  const double a = median(apiMs), b = median(bareMs);
  state.counters["backend_ms"] = a;
  state.counters["bare_ms"] = b;
  state.counters["ratio"] = b > 0 ? a / b : 0.0;
}

// 68 passes at 160 × 80 is one frame of the bloom chain at the small sizes; at 80 × 45 the
// chain is drawn on the CPU device's inline lane; at 8 × 8 a pass is nothing but its fixed
// cost. 8 cleared passes at 1280 × 720 are the full-size targets that a frame clears and draws.
void ChainArgs(benchmark::internal::Benchmark* b) {
  b->Args({68, 0, 160, 80})->Args({68, 1, 160, 80})->Args({68, 0, 80, 45})->Args({68, 0, 8, 8});
  b->Args({8, 1, 1280, 720});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_PassChain_Backend)->Apply(ChainArgs);
BENCHMARK(BM_PassChain_BareVulkan)->Apply(ChainArgs);
BENCHMARK(BM_PassChain_BackendOverBare)->Apply(ChainArgs);

}  // namespace
