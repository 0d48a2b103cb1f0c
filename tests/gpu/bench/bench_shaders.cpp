// What accepting the demo's shaders costs at start-up: every .cso of the build's content
// folder through validation and reflection, as each Create*Shader call runs them before
// the driver sees the code.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gpu/spirv_reflect.h"

namespace {

std::vector<std::vector<char>> DemoShaders() {
  std::vector<std::vector<char>> modules;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(DEMO_SHADERS, ec)) {
    if (entry.path().extension() != ".cso") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    modules.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return modules;
}

void BM_AcceptDemoShaders(benchmark::State& state) {
  const std::vector<std::vector<char>> modules = DemoShaders();
  if (modules.empty()) {
    state.SkipWithError("no compiled shaders in " DEMO_SHADERS);
    return;
  }
  for (auto _ : state) {
    for (const std::vector<char>& code : modules) {
      std::string why;
      auto reflected = gpu::spirv::Reflect(code.data(), code.size(), &why);
      if (!reflected) {
        state.SkipWithError(why.c_str());
        return;
      }
      benchmark::DoNotOptimize(reflected);
    }
  }
  state.counters["shaders"] = static_cast<double>(modules.size());
}
BENCHMARK(BM_AcceptDemoShaders)->Unit(benchmark::kMillisecond);

}  // namespace
