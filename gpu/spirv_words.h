#pragma once
// Bounded access to a SPIR-V word stream, shared by the validator, the reflector and the
// build's shader tool. Nothing here reads outside the words it is given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gpu::spirv {

constexpr uint32_t kMagic = 0x07230203u;
constexpr size_t kHeaderWords = 5;

// SPIR-V opcodes this layer reads or writes.
enum Op : uint32_t {
  OpName = 5,
  OpMemberName = 6,
  OpString = 7,
  OpExtension = 10,
  OpEntryPoint = 15,
  OpExecutionMode = 16,
  OpTypeVoid = 19,
  OpTypeBool = 20,
  OpTypeInt = 21,
  OpTypeFloat = 22,
  OpTypeVector = 23,
  OpTypeMatrix = 24,
  OpTypeImage = 25,
  OpTypeSampler = 26,
  OpTypeSampledImage = 27,
  OpTypeArray = 28,
  OpTypeRuntimeArray = 29,
  OpTypeStruct = 30,
  OpTypePointer = 32,
  OpConstant = 43,
  OpVariable = 59,
  OpDecorate = 71,
  OpMemberDecorate = 72,
  OpModuleProcessed = 330,
  OpDecorateId = 332,
  OpDecorateString = 5632,
  OpMemberDecorateString = 5633,
};

// SPIR-V decorations this layer reads or removes.
enum Decoration : uint32_t {
  DecorationBlock = 2,
  DecorationBufferBlock = 3,
  DecorationRowMajor = 4,
  DecorationArrayStride = 6,
  DecorationMatrixStride = 7,
  DecorationBuiltIn = 11,
  DecorationNonWritable = 24,
  DecorationLocation = 30,
  DecorationBinding = 33,
  DecorationDescriptorSet = 34,
  DecorationOffset = 35,
  DecorationHlslCounterBuffer = 5634,
  DecorationUserSemantic = 5635,
};

// SPIR-V storage classes this layer distinguishes.
enum StorageClass : uint32_t {
  StorageUniformConstant = 0,
  StorageInput = 1,
  StorageUniform = 2,
  StorageOutput = 3,
  StoragePushConstant = 9,
  StorageStorageBuffer = 12,
};

// The execution mode that carries numthreads.
constexpr uint32_t kExecutionModeLocalSize = 17;

// One instruction: `words[0]` is the opcode word, `count` its word count (>= 1).
struct Instruction {
  const uint32_t* words = nullptr;
  size_t count = 0;
  size_t offset = 0;  // word index in the module, for messages

  uint32_t opcode() const { return words[0] & 0xFFFFu; }
  // Operand word i (1-based like the SPIR-V tables' word numbers); 0 past the end.
  uint32_t at(size_t i) const { return i < count ? words[i] : 0u; }
  // Reads the literal string starting at word `first` into `out`; false unless it is
  // NUL-terminated inside the instruction. `next` (optional) gets the word after it.
  bool String(size_t first, std::string* out, size_t* next = nullptr) const;
};

// Copies `size` bytes of `code` into host words (no alignment needed). False if `size`
// is not a multiple of 4.
bool CopyWords(const void* code, size_t size, std::vector<uint32_t>* words);

// Walks the instructions after the header of an already validated module.
template <class F>
void ForEachInstruction(const std::vector<uint32_t>& words, F&& visit) {
  size_t i = kHeaderWords;
  while (i < words.size()) {
    const size_t count = words[i] >> 16;
    if (count == 0 || count > words.size() - i) return;
    visit(Instruction{words.data() + i, count, i});
    i += count;
  }
}

// Appends `text` as a NUL-terminated, zero-padded literal string.
void AppendString(std::vector<uint32_t>* words, const std::string& text);

}  // namespace gpu::spirv
