#pragma once
// The acceptance check and reflection of SPIR-V byte code, over maintained libraries:
// SPIRV-Tools' validator (the checks spirv-val runs at build time) decides whether code
// may reach a driver, and SPIRV-Cross reflects what the device layer needs to build
// descriptor-set layouts, check input layouts and size dispatches from code the
// validator accepted. No Vulkan headers; Stage and ImageDim carry SPIR-V's own numbers.
//
// Binding model (fixed by the shader build, cmake/shaders.cmake): every shader uses
// descriptor set 0, and a D3D register maps to
//     binding = stage base + class base + register index
// with stage bases VS 0, GS 64, PS 128, CS 192 and class bases b +0, t +16
// (textures and StructuredBuffer SRVs), s +32, u +48 (RWStructuredBuffer, RWTexture).
// Each class holds 16 registers. UAV counters (IncrementCounter) have no register and
// are refused by the build.
//
// Semantic names travel inside the .cso as plain SPIR-V: the build compiles with
// glslang's HLSL functionality extension, then the shader tool (shaders/tool/) sets the
// OpName of every entry-point Input and Output variable to its HLSL semantic as glslang
// reports it (upper case: "TEXCOORD0", "SV_POSITION"), marks the module with
//     OpModuleProcessed "vortex.semantics-in-names"
// and strips the UserSemantic / counter-buffer decorations and their OpExtension lines,
// so no extension is required and drivers ignore the names. Reflect reads a semantic
// from a UserSemantic decoration when one is still present, otherwise from the OpName
// of a marked module; an unmarked module without decorations yields empty semantics.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gpu::spirv {

// Shader stages this project uses; the values are SPIR-V execution models.
enum class Stage : uint32_t {
  Vertex = 0,
  Geometry = 3,
  Pixel = 4,  // SPIR-V's Fragment
  Compute = 5,
};

// The D3D register classes and their offset inside a stage's binding range.
enum class RegisterClass : uint32_t {
  ConstantBuffer = 0,    // bN
  ShaderResource = 16,   // tN: textures and StructuredBuffer
  Sampler = 32,          // sN
  UnorderedAccess = 48,  // uN
};

// Registers per class, and the width of a stage's binding range.
constexpr uint32_t kRegistersPerClass = 16;
constexpr uint32_t kBindingsPerStage = 64;

// First binding number of a stage's range (VS 0, GS 64, PS 128, CS 192).
constexpr uint32_t StageBindingBase(Stage stage) {
  switch (stage) {
    case Stage::Vertex: return 0;
    case Stage::Geometry: return 64;
    case Stage::Pixel: return 128;
    case Stage::Compute: return 192;
  }
  return 0;
}

// The binding number of register `index` (< kRegistersPerClass) of a class in a stage.
constexpr uint32_t BindingNumber(Stage stage, RegisterClass cls, uint32_t index) {
  return StageBindingBase(stage) + static_cast<uint32_t>(cls) + index;
}

// What a binding holds; one value per Vulkan descriptor type the shaders need.
enum class BindingKind : uint32_t {
  UniformBuffer,           // cbuffer
  SampledImage,            // Texture1D/2D/3D/Cube (separate image, no sampler)
  Sampler,                 // SamplerState
  StorageBufferReadOnly,   // StructuredBuffer / ByteAddressBuffer
  StorageBufferReadWrite,  // RWStructuredBuffer / RWByteAddressBuffer
  StorageImage,            // RWTexture2D
};

// Image dimensionality; the values are SPIR-V's Dim. Only these are accepted.
enum class ImageDim : uint32_t {
  None = 0xFFFFFFFFu,  // not an image
  Dim1D = 0,
  Dim2D = 1,
  Dim3D = 2,
  Cube = 3,
};

// The primitive a geometry stage takes, from its input execution mode; None for other
// stages and for inputs with adjacency, which no draw of this layer feeds.
enum class GeometryInput : uint32_t { None, Points, Lines, Triangles };

// Base type of a vertex input's components.
enum class BaseType : uint32_t { Float, Int, Uint };

// One descriptor the shader declares.
struct Binding {
  uint32_t set = 0;
  uint32_t binding = 0;
  BindingKind kind = BindingKind::UniformBuffer;
  ImageDim dim = ImageDim::None;  // images only
  bool arrayed = false;           // Texture2DArray and the like
  uint32_t count = 1;             // descriptor array size; 0 for an unsized array
  // UniformBuffer: the block's declared size, from its start to the end of its last
  // member (an array member counts its last element's whole stride), not rounded up to
  // 16. Storage buffers: bytes of the fixed part before a runtime array (0 for a
  // StructuredBuffer). Otherwise 0.
  uint32_t blockSize = 0;
  // Storage buffers ending in a runtime array: bytes per element (52 for the particle).
  uint32_t elementStride = 0;
  std::string name;  // the variable's debug name, may be empty
};

// One vertex-shader input fed by an input layout (built-ins such as SV_VertexID are
// not listed). A matrix or array input occupies consecutive locations and semantic
// indices, as in D3D, and is listed once per location.
struct VertexInput {
  uint32_t location = 0;
  std::string semantic;        // upper case, without the index ("TEXCOORD"); empty if unknown
  uint32_t semanticIndex = 0;  // trailing digits of the HLSL semantic ("TEXCOORD1" -> 1)
  uint32_t components = 1;     // 1..4
  BaseType type = BaseType::Float;
};

// What Reflect finds in a module.
struct Module {
  Stage stage = Stage::Vertex;
  std::string entryPoint;
  std::vector<Binding> bindings;     // sorted by (set, binding)
  std::vector<VertexInput> inputs;   // vertex stage only, sorted by location
  uint32_t localSize[3] = {1, 1, 1}; // compute stage: numthreads
  GeometryInput geometryInput = GeometryInput::None;
};

// The marker the shader tool adds when semantics have been moved into OpName.
inline constexpr const char* kSemanticsMarker = "vortex.semantics-in-names";

// Checks that `code` is SPIR-V this layer can hand to a driver: whole 32-bit words in
// host order (the driver reads them so; `code` needs no alignment), accepted by
// SPIRV-Tools' validator for the Vulkan 1.1 environment, the target the shader build
// compiles and validates for. On failure returns false and, if `why` is non-null, sets
// a reason starting with "SPIR-V: " (the validator's first error where it refused).
bool Validate(const void* code, size_t size, std::string* why);

// Validates, then reflects the module's entry point. Returns nullopt (and a reason in
// `error` if non-null) for invalid code and for what this layer cannot bind: other than
// exactly one entry point, a stage other than the four above, push constants, texel
// buffers, combined image-samplers, subpass inputs and other resource kinds without a
// D3D counterpart, image dimensions other than 1D/2D/3D/Cube, array sizes given by
// specialization constants, a resource without a binding number, two resources at one
// binding, or vertex inputs that are structs, lack a location, share one or are not
// 32-bit. Binding numbers are reported as declared; the caller decides whether they
// fit the stage's range.
std::optional<Module> Reflect(const void* code, size_t size, std::string* error);

// Checks that every binding of `m` lies in set 0, inside its stage's range and in the
// register class its kind belongs to (cbuffers in b; textures and read-only buffers in t;
// samplers in s; writable buffers and images in u). The shader build runs this on every
// .cso, so a resource declared without a register, which glslang puts at binding 0 of
// no stage's range, fails the build instead of aliasing another stage's slot.
bool CheckBindingModel(const Module& m, std::string* why);

// Splits a D3D semantic into upper-case name and trailing index ("texcoord1" -> TEXCOORD, 1).
void SplitSemantic(const std::string& semantic, std::string* name, uint32_t* index);

}  // namespace gpu::spirv
