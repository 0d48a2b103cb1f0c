// What is refused before a driver sees it, and what the reflector refuses to bind.
#include <gtest/gtest.h>

#include <memory>

#include "tests/spirv/spirv_fixture.h"

namespace {

using spirv_test::FixtureWords;
using spirv_test::Instruction;
namespace sp = gpu::spirv;

// Checks three successive points of refusal: Validate on damaged or rule-breaking modules, Reflect
// on valid modules that use something it does not support, and CheckBindingModel on a module that
// reflects but has a resource at the wrong number. The first and last kinds are made by patching
// words of the built material_PS module, which Bytes turns into the byte form Validate and Reflect
// are given; the second kind is assembled from text around a shared skeleton. Each case also
// checks the message, so a refusal for another reason fails.
std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes(words.size() * 4);
  if (!bytes.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

TEST(SpirvValidate, BuiltModulesPassFromAnyAlignment) {
  for (const char* name : spirv_test::kFixtures) {
    const std::vector<uint8_t> bytes = spirv_test::FixtureBytes(name);
    ASSERT_GT(bytes.size(), 20u) << name;
    // One spare byte in front puts the module at an odd address, so code that read the bytes in
    // place as 32-bit words would make misaligned reads.
    std::vector<uint8_t> shifted(bytes.size() + 1);
    std::memcpy(shifted.data() + 1, bytes.data(), bytes.size());
    std::string why;
    EXPECT_TRUE(sp::Validate(shifted.data() + 1, bytes.size(), &why)) << name << ": " << why;
    EXPECT_TRUE(sp::Reflect(shifted.data() + 1, bytes.size(), &why)) << name << ": " << why;
  }
}

// Damaged framing, and well-framed modules that break a rule of SPIR-V or of Vulkan:
// each made from a built module, refused with the validator's reason by both calls.
TEST(SpirvValidate, Rejects) {
  const std::vector<uint32_t> good = FixtureWords("material_PS");
  ASSERT_GT(good.size(), 20u);
  // The header words are magic, version, generator, id bound and schema; the cases below patch 0,
  // 1 and 3. Word 5 is the first word of the first instruction.
  const std::vector<uint32_t> header(good.begin(), good.begin() + 5);
  auto find = [&](const std::function<bool(const Instruction&)>& match) {
    // Instructions start at word 5, so an index of 0 can only mean that nothing matched.
    const size_t at = spirv_test::FindInstruction(good, match);
    EXPECT_NE(at, 0u);
    return at;
  };
  // Word(i) counts operands after the opcode word, while the patches count from the opcode word
  // itself. Operand 2 of OpVariable is the storage class; uniform + 1 below is its result type.
  const size_t uniform = find([](const Instruction& in) {
    return in.opcode == SpvOpVariable && in.Word(2) == SpvStorageClassUniform;
  });
  // In OpTypeVector the opcode word is followed by the result id and then the component type, so
  // vector + 2 below replaces the component type.
  const size_t vector = find([](const Instruction& in) { return in.opcode == SpvOpTypeVector; });
  // Operand 1 of OpDecorate is the decoration, which is word block + 2 in the module.
  const size_t block = find([](const Instruction& in) {
    return in.opcode == SpvOpDecorate && in.Word(1) == SpvDecorationBlock;
  });
  // Word `at` of the module set to `value`.
  auto patched = [&](size_t at, uint32_t value) {
    // Works on a fresh copy, so each case carries exactly one changed word and good stays intact
    // for the next.
    std::vector<uint32_t> w = good;
    w[at] = value;
    return Bytes(w);
  };

  // The reason is looked up as a part of the message, so ids and other details around it need not
  // be spelled out.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // The version word holds major and minor in its two middle bytes: 0x00010400 is 1.4, and
  // 0x01010000 has a stray top byte. An instruction's first word holds the word count in the high
  // half, so masking with 0xFFFF keeps the opcode and makes the count 0. good[3] is the id bound,
  // so good[3] - 1 is the highest id in range: those two cases are refused for a missing
  // definition, not for an id past the bound.
  std::vector<Case> cases = {
      {"empty", {}, "shorter than the 20-byte header"},
      {"3 bytes", {0x03, 0x02, 0x23}, "shorter than the 20-byte header"},
      {"wrong magic", patched(0, 0x12345678u), "Invalid SPIR-V magic number"},
      {"byte-swapped magic", patched(0, 0x03022307u), "byte-swapped"},
      {"version 2.0", patched(1, 0x00020000u), "Invalid SPIR-V header"},
      {"version byte out of place", patched(1, 0x01010000u), "Invalid SPIR-V header"},
      {"version 1.4, newer than Vulkan 1.1 takes", patched(1, 0x00010400u), "Invalid SPIR-V binary version 1.4"},
      {"id bound 0", patched(3, 0), "must be less than the ID bound"},
      {"nothing after the header", Bytes(header), "Missing required"},
      {"word count 0", patched(5, good[5] & 0xFFFFu), "word count: 0"},
      {"variable of an undefined type", patched(uniform + 1, good[3] - 1), "has not been defined"},
      {"type used before it is defined", patched(vector + 2, good[3] - 1), "requires a previous definition"},
      {"a decoration Vulkan forbids", patched(block + 2, SpvDecorationGLSLShared), "Vulkan execution environment"},
  };
  {
    std::vector<uint8_t> b = Bytes(good);
    // Two bytes off a whole number of words leaves a size of 4k + 2.
    b.erase(b.end() - 2, b.end());
    cases.push_back({"size not a multiple of 4", b, "not a multiple of 4"});
    std::vector<uint32_t> w(good.begin(), good.begin() + 6);  // OpCapability without its operand
    cases.push_back({"instruction cut by the end", Bytes(w), "End of input reached"});
    w = good;
    // A module ends in OpFunctionEnd, which is a single word, so the last word is also an
    // instruction's first word. Its count becomes 65535 while the opcode stays.
    w.back() = (0xFFFFu << 16) | (w.back() & 0xFFFFu);
    cases.push_back({"last instruction claims 65535 words", Bytes(w), "stated word count is 65535"});
    // OpEntryPoint Vertex %1 "main" with no room for the terminating NUL.
    w = header;
    // The count of 4 covers the opcode word, execution model 0 (Vertex), id 1 and one word of
    // text. From the low byte up, 0x6E69616D reads m, a, i, n and fills that word, so the NUL
    // would need a fifth.
    w.insert(w.end(), {(4u << 16) | SpvOpEntryPoint, 0u, 1u, 0x6E69616Du});
    cases.push_back({"entry point name unterminated", Bytes(w), "truncated literal string"});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An exact-size heap copy, so any read past the end is caught by the sanitizer.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size() + (c.bytes.empty() ? 1 : 0)]);
    if (!c.bytes.empty()) std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
    std::string why, error;
    EXPECT_FALSE(sp::Validate(exact.get(), c.bytes.size(), &why));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(why.rfind("SPIR-V: ", 0), 0u) << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_FALSE(sp::Reflect(exact.get(), c.bytes.size(), &error));
    // Reflect must hand on the validator's message unchanged, so a caller sees the same reason
    // from either call.
    EXPECT_EQ(error, why);
  }
}

// A valid compute or fragment module around the given declarations.
std::vector<uint32_t> Assembled(const std::string& preamble, const std::string& entry, const std::string& annotations,
                             const std::string& types) {
  // The types string comes last before %main, so it may use %void, %fn, %float, %v4 and %uint but
  // must not define them again, and it may end with a whole function, as the two-entry-point case
  // does. Annotations may name ids that are defined only further down.
  return spirv_test::Assemble("OpCapability Shader\n" + preamble + "OpMemoryModel Logical GLSL450\n" + entry +
                              annotations + "%void = OpTypeVoid\n%fn = OpTypeFunction %void\n%float = OpTypeFloat 32\n"
                              "%v4 = OpTypeVector %float 4\n%uint = OpTypeInt 32 0\n" + types +
                              "%main = OpFunction %void None %fn\n%entry = OpLabel\nOpReturn\nOpFunctionEnd\n");
}
const std::string kCompute = "OpEntryPoint GLCompute %main \"main\"\nOpExecutionMode %main LocalSize 1 1 1\n";
// Vulkan requires OriginUpperLeft on fragment entry points. The subpass case needs this stage,
// because subpass inputs are allowed in fragment shaders only.
const std::string kFragment = "OpEntryPoint Fragment %main \"main\"\nOpExecutionMode %main OriginUpperLeft\n";
// A 2D texture type and a pointer to it, for declarations that need one.
const std::string kImage = "%image = OpTypeImage %float 2D 0 0 0 1 Unknown\n"
                           "%pimage = OpTypePointer UniformConstant %image\n";

// Valid modules the device layer still cannot bind.
TEST(SpirvReflect, RefusesWhatCannotBeBound) {
  // Bindings 208 and 144 are where t0 lands in the compute and pixel stages (192 + 16 and 128 +
  // 16), so the numbers themselves are ordinary and the refusal must come from the kind of
  // declaration.
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
    const char* reason;
  } cases[] = {
      {"no binding number",
       Assembled("", kCompute, "OpName %t \"t1\"\nOpDecorate %t DescriptorSet 0\n", kImage + "%t = OpVariable %pimage UniformConstant\n"),
       "'t1' has no binding number"},
      {"two resources at one binding",
       Assembled("", kCompute,
              "OpName %a \"a\"\nOpName %b \"b\"\nOpDecorate %a DescriptorSet 0\nOpDecorate %a Binding 208\n"
              "OpDecorate %b DescriptorSet 0\nOpDecorate %b Binding 208\n",
              kImage + "%a = OpVariable %pimage UniformConstant\n%b = OpVariable %pimage UniformConstant\n"),
       "binding 208 is declared twice ('a', 'b')"},
      {"push constants",
       Assembled("", kCompute,
              "OpName %k \"k\"\nOpDecorate %block Block\nOpMemberDecorate %block 0 Offset 0\n",
              "%block = OpTypeStruct %v4\n%pk = OpTypePointer PushConstant %block\n%k = OpVariable %pk PushConstant\n"),
       "push constants"},
      {"texel buffer",
       Assembled("OpCapability SampledBuffer\n", kCompute,
              "OpName %t \"t\"\nOpDecorate %t DescriptorSet 0\nOpDecorate %t Binding 208\n",
              "%image = OpTypeImage %float Buffer 0 0 0 1 Unknown\n%pimage = OpTypePointer UniformConstant %image\n"
              "%t = OpVariable %pimage UniformConstant\n"),
       "texel buffers"},
      {"combined image-sampler",
       Assembled("", kCompute, "OpName %t \"t\"\nOpDecorate %t DescriptorSet 0\nOpDecorate %t Binding 208\n",
              kImage + "%sampled = OpTypeSampledImage %image\n%ps = OpTypePointer UniformConstant %sampled\n"
                       "%t = OpVariable %ps UniformConstant\n"),
       "combined image-samplers"},
      {"subpass input",
       Assembled("OpCapability InputAttachment\n", kFragment,
              "OpName %t \"t\"\nOpDecorate %t DescriptorSet 0\nOpDecorate %t Binding 144\n"
              "OpDecorate %t InputAttachmentIndex 0\n",
              "%image = OpTypeImage %float SubpassData 0 0 0 2 Unknown\n%pimage = OpTypePointer UniformConstant %image\n"
              "%t = OpVariable %pimage UniformConstant\n"),
       "subpass inputs"},
      {"array size from a specialization constant",
       Assembled("", kCompute, "OpName %t \"t\"\nOpDecorate %t DescriptorSet 0\nOpDecorate %t Binding 208\n"
                            "OpDecorate %n SpecId 0\n",
              kImage + "%n = OpSpecConstant %uint 2\n%array = OpTypeArray %image %n\n"
                       "%parray = OpTypePointer UniformConstant %array\n%t = OpVariable %parray UniformConstant\n"),
       "specialization constant"},
      {"two entry points",
       Assembled("",
                 "OpEntryPoint GLCompute %main \"main\"\nOpEntryPoint GLCompute %other \"other\"\n"
                 "OpExecutionMode %main LocalSize 1 1 1\nOpExecutionMode %other LocalSize 1 1 1\n",
                 "", "%other = OpFunction %void None %fn\n%start = OpLabel\nOpReturn\nOpFunctionEnd\n"),
       "2 entry points"},
      {"tessellation stage",
       Assembled("OpCapability Tessellation\n",
              "OpEntryPoint TessellationControl %main \"main\"\nOpExecutionMode %main OutputVertices 3\n", "", ""),
       "execution model 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    // The validator has to accept the module first; otherwise the refusal below would prove
    // nothing about the reflector's own checks.
    EXPECT_TRUE(sp::Validate(c.words.data(), c.words.size() * 4, &error)) << error;
    EXPECT_FALSE(spirv_test::ReflectWords(c.words, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// A texture declared without a register lands at binding 0; the build refuses it.
TEST(SpirvReflect, BindingModelNamesTheStrayResource) {
  std::vector<uint32_t> w = FixtureWords("material_PS");
  // The variable is found through its OpName, so this relies on the build keeping debug names.
  const size_t binding = spirv_test::FindDecoration(w, "t0", SpvDecorationBinding);
  // Stops here when nothing is found: with index 0 the patch below would overwrite word 3, the id
  // bound.
  ASSERT_NE(binding, 0u);
  // OpDecorate is laid out as opcode word, target, decoration, value, so +3 is the binding number.
  // No other resource of material_PS uses 0, so the patch causes no duplicate and the module still
  // reflects.
  w[binding + 3] = 0;
  std::string error;
  const auto m = spirv_test::ReflectWords(w, &error);
  ASSERT_TRUE(m) << error;
  EXPECT_FALSE(sp::CheckBindingModel(*m, &error));
  EXPECT_NE(error.find("'t0'"), std::string::npos) << error;
  // The message must name the resource and also tell the shader's author which declaration to add.
  EXPECT_NE(error.find("register(tN)"), std::string::npos) << error;
}

}  // namespace
