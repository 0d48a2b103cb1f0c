// SPIR-V requires a fixed section order: capabilities, extensions, imports, memory
// model, entry points, execution modes, then the debug section (sources and strings,
// names, processes) and only then annotations, types and code. New names and the marker
// must therefore be spliced into the debug section, not appended.
#include "shaders/tool/semantic_pass.h"

#include <map>
#include <set>

#include "gpu/spirv_reflect.h"
#include "gpu/spirv_words.h"

namespace shadertool {
namespace {

using gpu::spirv::Instruction;

constexpr uint32_t kOpSourceContinued = 2;
constexpr uint32_t kOpSource = 3;
constexpr uint32_t kOpSourceExtension = 4;

bool IsSource(uint32_t op) {
  return op == kOpSourceContinued || op == kOpSource || op == kOpSourceExtension || op == gpu::spirv::OpString;
}
bool IsName(uint32_t op) { return op == gpu::spirv::OpName || op == gpu::spirv::OpMemberName; }
bool IsDebug(uint32_t op) { return IsSource(op) || IsName(op) || op == gpu::spirv::OpModuleProcessed; }

// Capabilities, extensions, imports, memory model, entry points, execution modes.
bool IsPreamble(uint32_t op) {
  constexpr uint32_t kOpExtInstImport = 11, kOpMemoryModel = 14, kOpCapability = 17, kOpExecutionModeId = 331;
  return op == kOpCapability || op == gpu::spirv::OpExtension || op == kOpExtInstImport || op == kOpMemoryModel ||
         op == gpu::spirv::OpEntryPoint || op == gpu::spirv::OpExecutionMode || op == kOpExecutionModeId;
}

// Decorations that exist only for reflection and need the GOOGLE extensions.
bool IsReflectionDecoration(const Instruction& in) {
  const uint32_t op = in.opcode();
  if (op == gpu::spirv::OpDecorate || op == gpu::spirv::OpDecorateId || op == gpu::spirv::OpDecorateString) {
    const uint32_t d = in.at(2);
    return d == gpu::spirv::DecorationUserSemantic || d == gpu::spirv::DecorationHlslCounterBuffer;
  }
  if (op == gpu::spirv::OpMemberDecorate || op == gpu::spirv::OpMemberDecorateString) {
    const uint32_t d = in.at(3);
    return d == gpu::spirv::DecorationUserSemantic || d == gpu::spirv::DecorationHlslCounterBuffer;
  }
  return false;
}

bool IsReflectionExtension(const Instruction& in) {
  std::string name;
  return in.opcode() == gpu::spirv::OpExtension && in.String(1, &name) &&
         (name == "SPV_GOOGLE_hlsl_functionality1" || name == "SPV_GOOGLE_decorate_string" ||
          name == "SPV_GOOGLE_user_type");
}

void Append(std::vector<uint32_t>* out, const Instruction& in) {
  out->insert(out->end(), in.words, in.words + in.count);
}

void AppendWithStrings(std::vector<uint32_t>* out, uint32_t opcode, std::vector<uint32_t> operands,
                       const std::string& text) {
  gpu::spirv::AppendString(&operands, text);
  out->push_back(static_cast<uint32_t>((operands.size() + 1) << 16) | opcode);
  out->insert(out->end(), operands.begin(), operands.end());
}

}  // namespace

bool MoveSemanticsToNames(std::vector<uint32_t>* words, std::string* why) {
  // First pass: the semantics, keyed by variable id.
  std::map<uint32_t, std::string> semantics;
  gpu::spirv::ForEachInstruction(*words, [&](const Instruction& in) {
    std::string text;
    if (in.opcode() == gpu::spirv::OpDecorateString && in.at(2) == gpu::spirv::DecorationUserSemantic &&
        in.String(3, &text))
      semantics[in.at(1)] = text;
  });

  std::vector<uint32_t> out(words->begin(), words->begin() + gpu::spirv::kHeaderWords);
  std::vector<uint32_t> sources, names, processed;
  std::set<uint32_t> named;
  enum { kPreamble, kDebug, kRest } section = kPreamble;
  bool layoutOk = true;

  auto flushDebug = [&]() {
    out.insert(out.end(), sources.begin(), sources.end());
    out.insert(out.end(), names.begin(), names.end());
    for (const auto& [id, text] : semantics)
      if (!named.count(id)) AppendWithStrings(&out, gpu::spirv::OpName, {id}, text);
    out.insert(out.end(), processed.begin(), processed.end());
    AppendWithStrings(&out, gpu::spirv::OpModuleProcessed, {}, gpu::spirv::kSemanticsMarker);
  };

  gpu::spirv::ForEachInstruction(*words, [&](const Instruction& in) {
    const uint32_t op = in.opcode();
    if (section == kPreamble) {
      if (IsDebug(op)) {
        section = kDebug;
      } else if (IsPreamble(op)) {
        if (!IsReflectionExtension(in)) Append(&out, in);
        return;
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
        return;
      } else if (op == gpu::spirv::OpName && semantics.count(in.at(1))) {
        AppendWithStrings(&names, gpu::spirv::OpName, {in.at(1)}, semantics[in.at(1)]);
        named.insert(in.at(1));
        return;
      } else {
        Append(IsName(op) ? &names : &processed, in);
        return;
      }
    }
    if (IsDebug(op)) layoutOk = false;
    if (!IsReflectionDecoration(in)) Append(&out, in);
  });
  if (section != kRest) flushDebug();
  if (!layoutOk) {
    if (why) *why = "debug instructions after the annotations; not a module layout this tool rewrites";
    return false;
  }
  *words = std::move(out);
  return true;
}

}  // namespace shadertool
