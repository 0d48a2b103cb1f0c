// SPIR-V requires a fixed section order: capabilities, extensions, imports, memory
// model, entry points, execution modes, then the debug section (sources and strings,
// names, processes) and only then annotations, types and code. New names and the marker
// must therefore be spliced into the debug section, not appended. SPIRV-Tools parses
// the module and, once the names are in, strips what only reflection needed.
#include "shaders/tool/semantic_pass.h"

#include <spirv-tools/libspirv.hpp>
#include <spirv-tools/optimizer.hpp>
#include <spirv.h>  // the SPIR-V enums, as SPIRV-Cross installs them

#include <map>
#include <set>

#include "gpu/spirv_reflect.h"

namespace shadertool {
namespace {

constexpr spv_target_env kEnvironment = SPV_ENV_VULKAN_1_1;
constexpr size_t kHeaderWords = 5;

// One instruction of the module, as SPIRV-Tools' parser found it.
struct Instruction {
  uint32_t opcode = 0;
  std::vector<uint32_t> words;
  std::vector<spv_parsed_operand_t> operands;

  uint32_t Word(size_t operand) const { return operand < operands.size() ? words[operands[operand].offset] : 0; }
  // The literal string that is operand `operand`; empty if it is none.
  std::string String(size_t operand) const {
    std::string text;
    if (operand >= operands.size() || operands[operand].type != SPV_OPERAND_TYPE_LITERAL_STRING) return text;
    for (size_t i = operands[operand].offset; i < size_t{operands[operand].offset} + operands[operand].num_words; ++i)
      for (int b = 0; b < 4; ++b) {
        const char c = static_cast<char>((words[i] >> (8 * b)) & 0xFFu);
        if (c == '\0') return text;
        text.push_back(c);
      }
    return text;
  }
};

bool Parse(const std::vector<uint32_t>& words, std::vector<Instruction>* out, std::string* why) {
  spv_context context = spvContextCreate(kEnvironment);
  auto visit = [](void* user, const spv_parsed_instruction_t* in) -> spv_result_t {
    Instruction copy;
    copy.opcode = in->opcode;
    copy.words.assign(in->words, in->words + in->num_words);
    copy.operands.assign(in->operands, in->operands + in->num_operands);
    static_cast<std::vector<Instruction>*>(user)->push_back(std::move(copy));
    return SPV_SUCCESS;
  };
  const spv_result_t result = spvBinaryParse(context, out, words.data(), words.size(), nullptr, visit, nullptr);
  spvContextDestroy(context);
  if (result == SPV_SUCCESS) return true;
  if (why) *why = "SPIR-V: the module cannot be parsed";
  return false;
}

bool IsSource(uint32_t op) {
  return op == SpvOpSourceContinued || op == SpvOpSource || op == SpvOpSourceExtension || op == SpvOpString;
}
bool IsName(uint32_t op) { return op == SpvOpName || op == SpvOpMemberName; }
bool IsDebug(uint32_t op) { return IsSource(op) || IsName(op) || op == SpvOpModuleProcessed; }

// Capabilities, extensions, imports, memory model, entry points, execution modes.
bool IsPreamble(uint32_t op) {
  return op == SpvOpCapability || op == SpvOpExtension || op == SpvOpExtInstImport || op == SpvOpMemoryModel ||
         op == SpvOpEntryPoint || op == SpvOpExecutionMode || op == SpvOpExecutionModeId;
}

// Appends an instruction whose operands end in one literal string.
void AppendWithString(std::vector<uint32_t>* out, SpvOp opcode, std::vector<uint32_t> operands,
                      const std::string& text) {
  uint32_t w = 0;
  size_t n = 0;
  for (char c : text) {
    w |= static_cast<uint32_t>(static_cast<unsigned char>(c)) << (8 * n);
    if (++n == 4) {
      operands.push_back(w);
      w = 0;
      n = 0;
    }
  }
  // The terminating NUL and the padding are the zero bytes left in the last word.
  operands.push_back(w);
  out->push_back(static_cast<uint32_t>((operands.size() + 1) << 16) | opcode);
  out->insert(out->end(), operands.begin(), operands.end());
}

void Append(std::vector<uint32_t>* out, const Instruction& in) { out->insert(out->end(), in.words.begin(), in.words.end()); }

}  // namespace

bool DeclaredExtensions(const std::vector<uint32_t>& words, std::vector<std::string>* names, std::string* why) {
  std::vector<Instruction> module;
  if (!Parse(words, &module, why)) return false;
  names->clear();
  for (const Instruction& in : module)
    if (in.opcode == SpvOpExtension) names->push_back(in.String(0));
  return true;
}

bool MoveSemanticsToNames(std::vector<uint32_t>* words, std::string* why) {
  std::vector<Instruction> module;
  if (!Parse(*words, &module, why)) return false;
  // The semantics, keyed by variable id.
  std::map<uint32_t, std::string> semantics;
  for (const Instruction& in : module)
    if (in.opcode == SpvOpDecorateString && in.Word(1) == SpvDecorationUserSemantic)
      semantics[in.Word(0)] = in.String(2);

  std::vector<uint32_t> out(words->begin(), words->begin() + kHeaderWords);
  std::vector<uint32_t> sources, names, processed;
  std::set<uint32_t> named;
  enum { kPreamble, kDebug, kRest } section = kPreamble;
  bool layoutOk = true;

  auto flushDebug = [&]() {
    out.insert(out.end(), sources.begin(), sources.end());
    out.insert(out.end(), names.begin(), names.end());
    for (const auto& [id, text] : semantics)
      if (!named.count(id)) AppendWithString(&out, SpvOpName, {id}, text);
    out.insert(out.end(), processed.begin(), processed.end());
    AppendWithString(&out, SpvOpModuleProcessed, {}, gpu::spirv::kSemanticsMarker);
  };

  for (const Instruction& in : module) {
    const uint32_t op = in.opcode;
    if (section == kPreamble) {
      if (IsDebug(op)) {
        section = kDebug;
      } else if (IsPreamble(op)) {
        Append(&out, in);
        continue;
      } else {
        flushDebug();
        section = kRest;
      }
    }
    if (section == kDebug) {
      if (!IsDebug(op)) {
        flushDebug();
        section = kRest;
      } else if (IsSource(op)) {
        Append(&sources, in);
        continue;
      } else if (op == SpvOpName && semantics.count(in.Word(0))) {
        AppendWithString(&names, SpvOpName, {in.Word(0)}, semantics[in.Word(0)]);
        named.insert(in.Word(0));
        continue;
      } else {
        Append(IsName(op) ? &names : &processed, in);
        continue;
      }
    }
    if (IsDebug(op)) layoutOk = false;
    Append(&out, in);
  }
  if (section != kRest) flushDebug();
  if (!layoutOk) {
    if (why) *why = "debug instructions after the annotations; not a module layout this tool rewrites";
    return false;
  }

  // The UserSemantic and counter-buffer decorations and the extensions they need.
  spvtools::Optimizer strip(kEnvironment);
  std::string first;
  strip.SetMessageConsumer([&first](spv_message_level_t level, const char*, const spv_position_t&, const char* text) {
    if (first.empty() && level <= SPV_MSG_ERROR) first = text ? text : "";
  });
  strip.RegisterPass(spvtools::CreateStripNonSemanticInfoPass());
  std::vector<uint32_t> stripped;
  if (!strip.Run(out.data(), out.size(), &stripped)) {
    if (why) *why = "SPIR-V: stripping the reflection decorations failed: " + first;
    return false;
  }
  *words = std::move(stripped);
  return true;
}

}  // namespace shadertool
