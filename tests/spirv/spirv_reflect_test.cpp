// Reflection of modules built by the project's shader build: the binding numbers prove
// the build's register mapping, the inputs prove that semantics survive the build.
// Small assembled modules pin down where a semantic comes from.
#include <gtest/gtest.h>

#include "tests/spirv/spirv_fixture.h"

namespace {

using gpu::spirv::BaseType;
using gpu::spirv::Binding;
using gpu::spirv::BindingKind;
using gpu::spirv::ImageDim;
using gpu::spirv::Module;
using gpu::spirv::Stage;
using gpu::spirv::VertexInput;
using spirv_test::FixtureWords;

// Compares what the reflector reports for built shader modules with hand-written tables. Load
// turns a fixture name into a Module, and ExpectInputs and ExpectBindings then walk the reflected
// lists and the tables side by side, so table rows must stand in the reflector's order. The later
// tests leave the fixtures: TwoInputVertexShader assembles a small vertex module whose semantics
// come from a name, a decoration or both, and SplitSemantic is called on plain strings. A fixture
// that does not reflect fails the test in Load, which still returns a default Module.
Module Load(const std::string& name) {
  const std::vector<uint32_t> words = FixtureWords(name);
  std::string error;
  auto m = spirv_test::ReflectWords(words, &error);
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in a
  // function that returns a Module.
  EXPECT_TRUE(m) << name << ": " << error;
  return m ? *m : Module{};
}

struct ExpectedInput {
  uint32_t location;
  const char* semantic;
  uint32_t index;
  uint32_t components;
  BaseType type;
};

void ExpectInputs(const Module& m, const std::vector<ExpectedInput>& expected) {
  // The sizes must agree before the loop indexes m.inputs. A mismatch leaves this helper only; the
  // calling test goes on.
  ASSERT_EQ(m.inputs.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const VertexInput& in = m.inputs[i];
    SCOPED_TRACE(expected[i].semantic);
    EXPECT_EQ(in.location, expected[i].location);
    EXPECT_EQ(in.semantic, expected[i].semantic);
    EXPECT_EQ(in.semanticIndex, expected[i].index);
    EXPECT_EQ(in.components, expected[i].components);
    EXPECT_EQ(in.type, expected[i].type);
  }
}

// One row per resource. The uniform buffer rows fill blockSize, the storage buffer rows fill
// elementStride, and images and samplers leave both at 0; dim is set for images alone.
struct ExpectedBinding {
  uint32_t binding;
  BindingKind kind;
  ImageDim dim;
  uint32_t blockSize;
  uint32_t elementStride;
};

void ExpectBindings(const Module& m, const std::vector<ExpectedBinding>& expected) {
  ASSERT_EQ(m.bindings.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Binding& b = m.bindings[i];
    SCOPED_TRACE("binding " + std::to_string(expected[i].binding) + " '" + b.name + "'");
    // Set 0 and an array count of 1 are demanded of each resource here instead of in the table, so
    // a fixture that uses another set or a resource array needs new columns in ExpectedBinding.
    EXPECT_EQ(b.set, 0u);
    EXPECT_EQ(b.binding, expected[i].binding);
    EXPECT_EQ(b.kind, expected[i].kind);
    EXPECT_EQ(b.dim, expected[i].dim);
    EXPECT_EQ(b.count, 1u);
    EXPECT_EQ(b.blockSize, expected[i].blockSize);
    EXPECT_EQ(b.elementStride, expected[i].elementStride);
  }
}

constexpr auto F = BaseType::Float;
constexpr auto kNone = ImageDim::None;

TEST(SpirvReflect, QuadVertexInputsAndMatrices) {
  const Module m = Load("quad2d_VS");
  EXPECT_EQ(m.stage, Stage::Vertex);
  EXPECT_EQ(m.entryPoint, "main");
  ExpectInputs(m, {{0, "POSITION", 0, 3, F}, {1, "COLOR", 0, 4, F}, {2, "TEXCOORD", 0, 2, F}});
  ExpectBindings(m, {{0, BindingKind::UniformBuffer, kNone, 384, 0}});
  EXPECT_EQ(m.bindings[0].name, "Matrices");
}

TEST(SpirvReflect, SceneVertexInputsIncludeAnUnsignedIndex) {
  const Module m = Load("scene_VS");
  // INDEX is the one integer input. Comparing the type as well as the component count is what
  // tells a uint from a single float.
  ExpectInputs(m, {{0, "POSITION", 0, 3, F},
                   {1, "NORMAL", 0, 3, F},
                   {2, "COLOR", 0, 4, F},
                   {3, "TEXCOORD", 0, 2, F},
                   {4, "TANGENT", 0, 3, F},
                   {5, "BINORMAL", 0, 3, F},
                   {6, "INDEX", 0, 1, BaseType::Uint}});
  ExpectBindings(m, {{0, BindingKind::UniformBuffer, kNone, 512, 0},
                     {1, BindingKind::UniformBuffer, kNone, 16, 0},
                     {2, BindingKind::UniformBuffer, kNone, 32, 0}});
}

// The pixel stage starts at 128. Constant buffers sit at +0, textures at +16 and samplers at +32,
// so t0 is 144, t6 (the cube) is 144 + 6 = 150 and s1 is 160 + 1 = 161.
TEST(SpirvReflect, PixelRegistersLandInThePixelRange) {
  const Module m = Load("material_PS");
  EXPECT_EQ(m.stage, Stage::Pixel);
  EXPECT_TRUE(m.inputs.empty());  // only vertex shaders list inputs
  const auto tex = BindingKind::SampledImage;
  const auto d2 = ImageDim::Dim2D;
  ExpectBindings(m, {{128, BindingKind::UniformBuffer, kNone, 80, 0},
                     {129, BindingKind::UniformBuffer, kNone, 992, 0},
                     {144, tex, d2, 0, 0},
                     {145, tex, d2, 0, 0},
                     {146, tex, d2, 0, 0},
                     {147, tex, d2, 0, 0},
                     {148, tex, d2, 0, 0},
                     {149, tex, d2, 0, 0},
                     {150, tex, ImageDim::Cube, 0, 0},
                     {160, BindingKind::Sampler, kNone, 0, 0},
                     {161, BindingKind::Sampler, kNone, 0, 0}});
}

TEST(SpirvReflect, EveryRegisterClassGetsItsOwnShift) {
  // b2, t3 texture, t4 StructuredBuffer, t5 cube, s1, u1 RWStructuredBuffer, u2 RWTexture2D.
  const Module m = Load("registers_CS");
  EXPECT_EQ(m.stage, Stage::Compute);
  // A binding is the stage's start plus the class shift plus the register. Compute starts at 192
  // and the shifts are b 0, t 16, s 32 and u 48: b2 is 194, t3 is 192 + 16 + 3 = 211, s1 is 225
  // and u1 is 192 + 48 + 1 = 241. The gaps in the register numbers show that registers keep their
  // number and are not packed.
  ExpectBindings(m, {{194, BindingKind::UniformBuffer, kNone, 16, 0},
                     {211, BindingKind::SampledImage, ImageDim::Dim2D, 0, 0},
                     {212, BindingKind::StorageBufferReadOnly, kNone, 0, 16},
                     {213, BindingKind::SampledImage, ImageDim::Cube, 0, 0},
                     {225, BindingKind::Sampler, kNone, 0, 0},
                     {241, BindingKind::StorageBufferReadWrite, kNone, 0, 4},
                     {242, BindingKind::StorageImage, ImageDim::Dim2D, 0, 0}});
  // Three different sizes, so swapped axes would fail.
  EXPECT_EQ(m.localSize[0], 8u);
  EXPECT_EQ(m.localSize[1], 4u);
  EXPECT_EQ(m.localSize[2], 2u);
}

// The compute shader writes the particles through u0 (192 + 48 = 240) and the vertex shader reads
// them through t0 (0 + 16 = 16). Both must report a stride of 52, or the two stages would disagree
// on where each particle starts.
TEST(SpirvReflect, ParticleBufferIsFiftyTwoBytesOnBothSides) {
  const Module cs = Load("particles_CS");
  // The three-float cbuffer reports the bytes it spans, not a 16-byte multiple.
  ExpectBindings(cs, {{192, BindingKind::UniformBuffer, kNone, 16, 0},
                      {193, BindingKind::UniformBuffer, kNone, 12, 0},
                      {240, BindingKind::StorageBufferReadWrite, kNone, 0, 52}});
  EXPECT_EQ(cs.localSize[0], 1024u);
  EXPECT_EQ(cs.localSize[1], 1u);

  const Module vs = Load("particles_VS");
  EXPECT_TRUE(vs.inputs.empty());  // SV_VertexID is a built-in, not a vertex-buffer input
  ExpectBindings(vs, {{0, BindingKind::UniformBuffer, kNone, 384, 0},
                      {1, BindingKind::UniformBuffer, kNone, 272, 0},
                      {16, BindingKind::StorageBufferReadOnly, kNone, 0, 52}});
}

// Geometry bindings start at 64, between the vertex range at 0 and the pixel range at 128. The
// input primitive is reported in geometryInput, while the inputs list stays empty as for the other
// non-vertex stages.
TEST(SpirvReflect, GeometryStage) {
  const Module m = Load("billboard_GS");
  EXPECT_EQ(m.stage, Stage::Geometry);
  EXPECT_EQ(m.geometryInput, gpu::spirv::GeometryInput::Points);
  EXPECT_TRUE(m.inputs.empty());
  ExpectBindings(m, {{64, BindingKind::UniformBuffer, kNone, 384, 0},
                     {65, BindingKind::UniformBuffer, kNone, 16, 0}});
}

// The .cso files the build writes need no extension, keep no reflection-only
// decorations, carry the marker and fit the binding model.
TEST(SpirvReflect, BuiltModulesArePlainAndFitTheBindingModel) {
  for (const char* name : spirv_test::kFixtures) {
    SCOPED_TRACE(name);
    bool extension = false, reflectionOnly = false, marker = false;
    // Each Instruction owns copies of its words and operands, so the temporary word vector may be
    // gone by the time the loop body runs.
    for (const spirv_test::Instruction& in : spirv_test::Instructions(FixtureWords(name))) {
      if (in.opcode == SpvOpExtension) extension = true;
      if (in.opcode == SpvOpDecorateString || in.opcode == SpvOpMemberDecorateString || in.opcode == SpvOpDecorateId)
        reflectionOnly = true;
      // The marker is what lets the reflector take debug names for semantics; SemanticSources
      // below shows that without it an undecorated input gets an empty semantic.
      if (in.opcode == SpvOpModuleProcessed && in.String(0) == gpu::spirv::kSemanticsMarker) marker = true;
    }
    EXPECT_FALSE(extension);
    EXPECT_FALSE(reflectionOnly);
    EXPECT_TRUE(marker);
    std::string why;
    const Module m = Load(name);
    EXPECT_TRUE(gpu::spirv::CheckBindingModel(m, &why)) << why;
  }
}

// A vertex stage with two inputs, named as the shader tool names them; `marker` and
// `decoration` are spliced into the debug and annotation sections.
std::vector<uint32_t> TwoInputVertexShader(const std::string& marker, const std::string& decoration) {
  // OpDecorateString is core only from SPIR-V 1.4, and this module is assembled for Vulkan 1.1, so
  // the decorated variant has to declare the extensions.
  const bool decorated = !decoration.empty();
  // SPIR-V fixes the order of sections: extensions before the memory model, names before
  // OpModuleProcessed, and that before the decorations. Each spliced string therefore has one
  // place where it can go; an empty one leaves a blank line.
  return spirv_test::Assemble(std::string("OpCapability Shader\n") +
                              (decorated ? "OpExtension \"SPV_GOOGLE_decorate_string\"\n"
                                           "OpExtension \"SPV_GOOGLE_hlsl_functionality1\"\n"
                                         : "") +
                              R"(OpMemoryModel Logical GLSL450
OpEntryPoint Vertex %main "main" %pos %uv
OpName %pos "POSITION"
OpName %uv "TEXCOORD1"
)" + marker + R"(
OpDecorate %pos Location 0
OpDecorate %uv Location 1
)" + decoration + R"(
%void = OpTypeVoid
%fn = OpTypeFunction %void
%float = OpTypeFloat 32
%v2 = OpTypeVector %float 2
%v3 = OpTypeVector %float 3
%in2 = OpTypePointer Input %v2
%in3 = OpTypePointer Input %v3
%pos = OpVariable %in3 Input
%uv = OpVariable %in2 Input
%main = OpFunction %void None %fn
%entry = OpLabel
OpReturn
OpFunctionEnd
)");
}

// Where a semantic comes from: a UserSemantic decoration first, else the name in a
// marked module; an unmarked module's debug names are not taken for semantics.
TEST(SpirvReflect, SemanticSources) {
  const std::string marker = std::string("OpModuleProcessed \"") + gpu::spirv::kSemanticsMarker + "\"";
  // The decoration differs from the name TEXCOORD1 in its number, so the reflected index tells
  // which source was used: 1 for the name, 5 for the decoration. Its lower case also checks that
  // the semantic is upper-cased.
  const std::string decoration = "OpDecorateString %uv UserSemantic \"texcoord5\"";
  // The source is chosen per input: in the last case %pos has no decoration and falls back to its
  // name, while %uv takes index 5 from its decoration.
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
    const char* position;
    const char* texcoord;
    uint32_t texcoordIndex;
  } cases[] = {
      {"marked", TwoInputVertexShader(marker, ""), "POSITION", "TEXCOORD", 1},
      {"unmarked", TwoInputVertexShader("", ""), "", "", 0},
      {"unmarked, decorated", TwoInputVertexShader("", decoration), "", "TEXCOORD", 5},
      {"marked and decorated", TwoInputVertexShader(marker, decoration), "POSITION", "TEXCOORD", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const auto m = spirv_test::ReflectWords(c.words, &error);
    // A module without semantics still reflects; locations, component counts and types are checked
    // in all four cases.
    ASSERT_TRUE(m) << error;
    ExpectInputs(*m, {{0, c.position, 0, 3, F}, {1, c.texcoord, c.texcoordIndex, 2, F}});
  }
}

// Trailing digits become the index and the rest is upper-cased, so COLOR12 gives COLOR and 12. A
// ten-digit tail is not split off: the text stays whole with index 0.
TEST(SpirvReflect, SplitSemantic) {
  struct Case {
    const char* text;
    const char* name;
    uint32_t index;
  } cases[] = {
      {"TEXCOORD", "TEXCOORD", 0}, {"texcoord1", "TEXCOORD", 1}, {"SV_Target3", "SV_TARGET", 3},
      {"COLOR12", "COLOR", 12},    {"", "", 0},                  {"T1234567890", "T1234567890", 0},
  };
  for (const Case& c : cases) {
    std::string name;
    // A start value that no case expects, so a call that leaves the index unwritten fails even
    // where 0 is the answer.
    uint32_t index = 99;
    gpu::spirv::SplitSemantic(c.text, &name, &index);
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(index, c.index) << c.text;
  }
}

}  // namespace
