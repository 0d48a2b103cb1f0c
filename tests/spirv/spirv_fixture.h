#pragma once
// The fixture modules built from tests/spirv/shaders/ by the shader build, small modules
// assembled from SPIR-V text, and helpers to find and patch instructions (through
// SPIRV-Tools' parser, so a test never walks words by hand).
#include <gtest/gtest.h>
#include <spirv-tools/libspirv.hpp>
#include <spirv.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gpu/spirv_reflect.h"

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

// SPIR-V assembly as spirv-as takes it, for the environment the shader build targets;
// empty (and a test failure) if it does not assemble.
inline std::vector<uint32_t> Assemble(const std::string& text) {
  spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
  std::string error;
  tools.SetMessageConsumer([&error](spv_message_level_t, const char*, const spv_position_t& at, const char* message) {
    error += "line " + std::to_string(at.line + 1) + ": " + message + "\n";
  });
  std::vector<uint32_t> words;
  if (!tools.Assemble(text, &words)) ADD_FAILURE() << "does not assemble:\n" << error << text;
  return words;
}

// One instruction as the parser found it: where it starts and its words.
struct Instruction {
  size_t offset = 0;  // word index in the module
  uint32_t opcode = 0;
  std::vector<uint32_t> words;
  std::vector<spv_parsed_operand_t> operands;

  // The first word of operand i (0-based, result type and id included); 0 past the end.
  uint32_t Word(size_t i) const { return i < operands.size() ? words[operands[i].offset] : 0; }
  // Operand i as a literal string.
  std::string String(size_t i) const {
    std::string text;
    if (i >= operands.size()) return text;
    for (size_t w = operands[i].offset; w < size_t{operands[i].offset} + operands[i].num_words; ++w)
      for (int b = 0; b < 4; ++b) {
        const char c = static_cast<char>((words[w] >> (8 * b)) & 0xFFu);
        if (c == '\0') return text;
        text.push_back(c);
      }
    return text;
  }
};

// Every instruction of a module that SPIRV-Tools can parse.
inline std::vector<Instruction> Instructions(const std::vector<uint32_t>& words) {
  struct Walk {
    size_t next = 5;  // instructions follow the five header words
    std::vector<Instruction> list;
  } walk;
  auto visit = [](void* user, const spv_parsed_instruction_t* in) -> spv_result_t {
    auto* w = static_cast<Walk*>(user);
    Instruction copy;
    copy.opcode = in->opcode;
    copy.words.assign(in->words, in->words + in->num_words);
    copy.operands.assign(in->operands, in->operands + in->num_operands);
    copy.offset = w->next;
    w->next += in->num_words;
    w->list.push_back(std::move(copy));
    return SPV_SUCCESS;
  };
  spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_1);
  const spv_result_t result = spvBinaryParse(context, &walk, words.data(), words.size(), nullptr, visit, nullptr);
  spvContextDestroy(context);
  if (result != SPV_SUCCESS) ADD_FAILURE() << "the module does not parse";
  return walk.list;
}

// Word index of the first instruction for which `match` holds; 0 if none.
inline size_t FindInstruction(const std::vector<uint32_t>& words, const std::function<bool(const Instruction&)>& match) {
  for (const Instruction& in : Instructions(words))
    if (match(in)) return in.offset;
  return 0;
}

// Word index of `OpDecorate <id of name> <decoration>` for the variable named `name`.
inline size_t FindDecoration(const std::vector<uint32_t>& words, const std::string& name, uint32_t decoration) {
  uint32_t id = 0;
  for (const Instruction& in : Instructions(words))
    if (id == 0 && in.opcode == SpvOpName && in.String(1) == name) id = in.Word(0);
  return FindInstruction(words, [&](const Instruction& in) {
    return in.opcode == SpvOpDecorate && in.Word(0) == id && in.Word(1) == decoration;
  });
}

}  // namespace spirv_test
