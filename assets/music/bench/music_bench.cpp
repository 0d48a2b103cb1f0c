// Cost of making the soundtrack: synthesis of the whole piece, and its MP3 encoding.
#include <benchmark/benchmark.h>

#include "assets/music/moontide.h"

namespace {

// The buffer goes to DoNotOptimize so that the synthesis cannot be dropped as unused work.
void BM_RenderMoontide(benchmark::State& state) {
  for (auto _ : state) {
    music::Stereo pcm = music::renderMoontide();
    benchmark::DoNotOptimize(pcm.l.data());
  }
}
BENCHMARK(BM_RenderMoontide)->Unit(benchmark::kMillisecond)->Iterations(3);

// The piece is rendered once before the loop, so only the encoding is timed. The last MP3's size
// is reported as a counter.
void BM_EncodeMoontide(benchmark::State& state) {
  const music::Stereo pcm = music::renderMoontide();
  std::vector<uint8_t> mp3;
  std::string error;
  for (auto _ : state) {
    if (!music::encodeMp3(pcm, {}, mp3, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(mp3.data());
  }
  state.counters["bytes"] = static_cast<double>(mp3.size());
}
BENCHMARK(BM_EncodeMoontide)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
