// The lead for the CPU device's tiny passes: its rasterizer threads are woken and joined
// once per pass, which costs ten times the work of an 80 × 45 pass, while a second
// instance made without worker threads (the driver reads LP_NUM_THREADS per instance, when
// it enumerates) draws it inline. A frame of the bokeh windows' shape, in segments: large
// passes, then a run of tiny ones that reads the large result and is read back by the
// next large passes. "Together" runs both with the driver's default threads, one after the
// other as one queue would; "split" runs the tiny ones on the instance without threads and
// pays what a split costs on top: the small images copied through host memory at every
// hand-over. Both wait at each hand-over (the chains are on separate instances here), which
// a single queue would not: "together" is a little pessimistic, by a fence wait per segment.
// Alternating frames of both, as the machine's load drifts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bare_passes.h"

namespace {

constexpr uint32_t kSegments = 8;

bench::ChainConfig Chain(uint32_t passes, uint32_t w, uint32_t h) {
  bench::ChainConfig c;
  c.passes = passes;
  c.width = w;
  c.height = h;
  c.clear = true;
  return c;
}

// A chain on an instance made with LP_NUM_THREADS set to `threads` (null: as inherited).
std::unique_ptr<bench::BarePasses> MakeChain(const bench::ChainConfig& cfg, const char* threads) {
  const char* old = std::getenv("LP_NUM_THREADS");
  const std::string saved = old ? old : "";
  if (threads) setenv("LP_NUM_THREADS", threads, 1);
  auto chain = std::make_unique<bench::BarePasses>(cfg, GPU_TEST_SHADERS);
  if (threads) {
    if (old) setenv("LP_NUM_THREADS", saved.c_str(), 1);
    else unsetenv("LP_NUM_THREADS");
  }
  return chain;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// Arguments: large passes and tiny passes per segment.
void BM_TinyPassesOnAThreadlessInstance(benchmark::State& state) {
  const auto large = Chain(static_cast<uint32_t>(state.range(0)), 640, 360);
  const auto tiny = Chain(static_cast<uint32_t>(state.range(1)), 80, 45);
  auto bigTogether = MakeChain(large, nullptr), tinyTogether = MakeChain(tiny, nullptr);
  auto bigSplit = MakeChain(large, nullptr), tinySplit = MakeChain(tiny, "0");
  for (auto* c : {bigTogether.get(), tinyTogether.get(), bigSplit.get(), tinySplit.get()}) {
    if (!c->ok()) {
      state.SkipWithError(c->error().c_str());
      return;
    }
  }
  // Two RGBA16F images of the tiny size cross each hand-over.
  std::vector<uint8_t> from(2 * 80 * 45 * 8, 1), to(from.size());
  auto together = [&] {
    for (uint32_t s = 0; s < kSegments; ++s) {
      bigTogether->Frame();
      bigTogether->Finish();
      tinyTogether->Frame();
      tinyTogether->Finish();
    }
  };
  auto split = [&] {
    for (uint32_t s = 0; s < kSegments; ++s) {
      bigSplit->Frame();
      bigSplit->Finish();
      std::memcpy(to.data(), from.data(), from.size());
      tinySplit->Frame();
      tinySplit->Finish();
      std::memcpy(from.data(), to.data(), to.size());
    }
  };
  for (int f = 0; f < 2; ++f) {
    together();
    split();
  }
  auto timed = [](auto&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<double> togetherMs, splitMs;
  for (auto _ : state) {
    togetherMs.push_back(timed(together));
    splitMs.push_back(timed(split));
  }
  const double t = Median(togetherMs), s = Median(splitMs);
  state.counters["together_ms"] = t;
  state.counters["split_ms"] = s;
  state.counters["split_over_together"] = t > 0 ? s / t : 0.0;
}

// Per frame: 8 × (2 large + 20 tiny) is the ufo window at 640 × 360 (15 large, 163 tiny);
// 8 × (1 + 16) the hypercube's and shroom's.
BENCHMARK(BM_TinyPassesOnAThreadlessInstance)
    ->Args({2, 20})
    ->Args({1, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
