// vortex-shader-tool <in.spv> <out.cso> <source.hlsl>
// Turns glslang's output into the .cso the device layer loads: semantics moved into
// names (see gpu/spirv_reflect.h), then checked by reflecting the result against the
// binding model, so a shader the runtime could not bind fails the build, not the demo.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gpu/spirv_reflect.h"
#include "shaders/tool/semantic_pass.h"

namespace {

int Error(const std::string& source, const std::string& text) {
  std::fprintf(stderr, "%s: error: %s\n", source.c_str(), text.c_str());
  return 1;
}

bool ReadFile(const std::string& path, std::vector<char>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const std::string& path, const std::vector<uint32_t>& words) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vortex-shader-tool <in.spv> <out.cso> <source.hlsl>\n");
    return 2;
  }
  const std::string input = argv[1], output = argv[2], source = argv[3];

  std::vector<char> bytes;
  if (!ReadFile(input, &bytes)) return Error(source, "cannot read " + input);
  std::string why;
  if (!gpu::spirv::Validate(bytes.data(), bytes.size(), &why)) return Error(source, why);
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  if (!shadertool::MoveSemanticsToNames(&words, &why)) return Error(source, why);

  // What the runtime will see must reflect, fit the binding model and need no extension.
  const auto module = gpu::spirv::Reflect(words.data(), words.size() * 4, &why);
  if (!module) return Error(source, why);
  if (!gpu::spirv::CheckBindingModel(*module, &why)) return Error(source, why);
  std::vector<std::string> extensions;
  if (!shadertool::DeclaredExtensions(words, &extensions, &why)) return Error(source, why);
  if (!extensions.empty()) return Error(source, "the module still requires the SPIR-V extension " + extensions[0]);
  for (const auto& in : module->inputs)
    if (in.semantic.empty())
      return Error(source, "vertex input at location " + std::to_string(in.location) + " has no semantic");

  if (!WriteFile(output, words)) return Error(source, "cannot write " + output);
  return 0;
}
