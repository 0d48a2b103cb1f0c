#pragma once
// The fixture modules built from tests/spirv/shaders/ by the shader build, and small
// helpers to take them apart and patch them.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gpu/spirv_reflect.h"
#include "gpu/spirv_words.h"

namespace spirv_test {

inline const char* const kFixtures[] = {"quad2d_VS",    "scene_VS",     "material_PS", "particles_CS",
                                        "particles_VS", "registers_CS", "billboard_GS"};

// The bytes of fixture <name>.cso; empty if it is missing.
inline std::vector<uint8_t> FixtureBytes(const std::string& name) {
  std::ifstream in(std::string(SPIRV_FIXTURE_DIR) + "/" + name + ".cso", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<uint32_t> FixtureWords(const std::string& name) {
  const std::vector<uint8_t> bytes = FixtureBytes(name);
  std::vector<uint32_t> words(bytes.size() / 4);
  if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

inline std::optional<gpu::spirv::Module> ReflectWords(const std::vector<uint32_t>& words, std::string* error) {
  return gpu::spirv::Reflect(words.data(), words.size() * 4, error);
}

// Word index of the first instruction for which `match` holds; 0 if none.
inline size_t FindInstruction(const std::vector<uint32_t>& words,
                              const std::function<bool(const gpu::spirv::Instruction&)>& match) {
  size_t found = 0;
  gpu::spirv::ForEachInstruction(words, [&](const gpu::spirv::Instruction& in) {
    if (found == 0 && match(in)) found = in.offset;
  });
  return found;
}

// Word index of `OpDecorate <id of name> <decoration>` for the variable named `name`.
inline size_t FindDecoration(const std::vector<uint32_t>& words, const std::string& name, uint32_t decoration) {
  uint32_t id = 0;
  gpu::spirv::ForEachInstruction(words, [&](const gpu::spirv::Instruction& in) {
    std::string text;
    if (id == 0 && in.opcode() == gpu::spirv::OpName && in.String(2, &text) && text == name) id = in.at(1);
  });
  return FindInstruction(words, [&](const gpu::spirv::Instruction& in) {
    return in.opcode() == gpu::spirv::OpDecorate && in.at(1) == id && in.at(2) == decoration;
  });
}

}  // namespace spirv_test
