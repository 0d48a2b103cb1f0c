// SPIRV-Tools decides what may reach a driver; SPIRV-Cross reads what the device layer
// binds. SPIRV-Cross assumes valid input, so nothing reaches it that the validator has
// not accepted, and every id it is asked about comes from its own reflection lists.
#include "gpu/spirv_reflect.h"

#include <spirv-tools/libspirv.hpp>
#include <spirv_cross_c.h>

#include <algorithm>
#include <cstring>

namespace gpu::spirv {
namespace {

// The SPIR-V magic number 0x07230203 with its four bytes reversed, as it reads when the module was
// written in the other byte order.
constexpr uint32_t kMagicSwapped = 0x03022307u;
// Five words: magic, version, generator, id bound and schema. A shorter module cannot hold even an
// empty instruction stream.
constexpr size_t kHeaderBytes = 20;
// The environment the shader build compiles for (glslang --target-env vulkan1.1) and
// in which spirv-val checks every .cso.
constexpr spv_target_env kEnvironment = SPV_ENV_VULKAN_1_1;

// Writes the reason when the caller asked for one and returns false, so a check can fail with a
// single return statement. A null why is allowed.
bool Fail(std::string* why, const std::string& text) {
  if (why) *why = "SPIR-V: " + text;
  return false;
}

// Byte code may come straight from a file buffer at any alignment; the libraries take words.
bool CopyWords(const void* code, size_t size, std::vector<uint32_t>* words, std::string* why) {
  // Null with size 0 passes this test and is refused by the length test below, so memcpy is not
  // reached with a null source.
  if (code == nullptr && size != 0) return Fail(why, "no code");
  // This has to come before the first word is read further down: from here on the copy holds at
  // least five words. For example, 19 bytes fail here, while 22 bytes pass and fail the
  // multiple-of-4 test.
  if (size < kHeaderBytes) return Fail(why, std::to_string(size) + " bytes is shorter than the 20-byte header");
  if (size % 4 != 0) return Fail(why, "size " + std::to_string(size) + " is not a multiple of 4");
  words->resize(size / 4);
  // Copying through memcpy avoids reading words through a pointer that may be misaligned; the
  // vector's own storage is aligned for uint32_t.
  std::memcpy(words->data(), code, size);
  // The validator reads either byte order; a driver takes the words as they are.
  if ((*words)[0] == kMagicSwapped) return Fail(why, "byte-swapped modules are not supported");
  return true;
}

// The validator's messages name the instruction on further lines; the first line is the reason.
std::string FirstLine(const char* message) {
  // A null message becomes an empty string, which ValidateWords treats as no message yet.
  std::string text = message ? message : "";
  const size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

// Runs the validator for the Vulkan 1.1 environment and turns its first error into the reason.
// Reflection relies on this having returned true for the same words.
bool ValidateWords(const std::vector<uint32_t>& words, std::string* why) {
  spvtools::SpirvTools tools(kEnvironment);
  std::string first;
  // Lower levels are more severe, so this keeps fatal, internal and plain errors and drops
  // warnings and information. Just the first non-empty message is kept. The lambda refers to a
  // local variable, which is fine because tools does not outlive this function.
  tools.SetMessageConsumer([&first](spv_message_level_t level, const char*, const spv_position_t&, const char* message) {
    if (first.empty() && level <= SPV_MSG_ERROR) first = FirstLine(message);
  });
  if (tools.Validate(words.data(), words.size())) return true;
  // The validator can refuse a module without having sent a message, so a general reason stands in
  // for it.
  return Fail(why, first.empty() ? "the validator refused the module" : first);
}

// SPIR-V literal strings pack four bytes a word, the first byte lowest.
std::string LiteralString(const uint32_t* words, size_t count) {
  // Reads up to the terminating zero byte or the end of the given words, whichever comes first.
  // The word 0x00434241 yields 'A', 'B', 'C' and then stops at its zero top byte.
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    for (int b = 0; b < 4; ++b) {
      // Shifting takes the bytes out by value, so the result does not depend on the byte order of
      // the machine.
      const char c = static_cast<char>((words[i] >> (8 * b)) & 0xFFu);
      if (c == '\0') return text;
      text.push_back(c);
    }
  }
  return text;
}

// SPIRV-Cross keeps no OpModuleProcessed, so the marker is looked up with SPIRV-Tools' parser.
bool HasSemanticsMarker(const std::vector<uint32_t>& words) {
  // Without a context the module counts as unmarked, and inputs that lack a semantic decoration
  // then get an empty semantic instead of their debug name.
  spv_context context = spvContextCreate(kEnvironment);
  if (!context) return false;
  bool marked = false;
  // The parser takes a plain function pointer, so the lambda captures nothing and reaches the
  // result flag through the user pointer.
  auto visit = [](void* user, const spv_parsed_instruction_t* in) -> spv_result_t {
    if (in->opcode == SpvOpModuleProcessed && in->num_operands == 1) {
      const spv_parsed_operand_t& text = in->operands[0];
      // The operand's offset counts words from the start of the instruction, not bytes and not
      // from the start of the module.
      if (LiteralString(in->words + text.offset, text.num_words) == kSemanticsMarker) *static_cast<bool*>(user) = true;
    }
    // Parsing goes on after a match; the flag is set but not cleared again, so later instructions
    // cannot undo it.
    return SPV_SUCCESS;
  };
  // The parse result is not looked at: the words have already passed the validator, and a parse
  // that stopped early would leave the flag as it was.
  spvBinaryParse(context, &marked, words.data(), words.size(), nullptr, visit, nullptr);
  spvContextDestroy(context);
  return marked;
}

// Holds the SPIRV-Cross state for one reflection. Run creates the context and compiler, Entry
// finds the stage, Resources fills the bindings, and for a vertex shader Inputs fills the
// attributes. Helpers return false after recording a reason in m_error, which Run passes on to the
// caller. An instance is meant for one Run, since the handles and the error are not reset.
class Reflector {
public:
  ~Reflector() {
    // Destroying the context also frees the compiler, the resource lists and the strings it handed
    // out. The Module that Run returns holds its own copies of names, so it outlives the
    // Reflector.
    if (m_context) spvc_context_destroy(m_context);
  }
  std::optional<Module> Run(const std::vector<uint32_t>& words, std::string* error);

private:
  // Keeps the first reason, which lies closest to the cause, if a caller further up reports a
  // failure too. Inside the class this hides the free function of the same name.
  bool Fail(const std::string& text) {
    if (m_error.empty()) m_error = text;
    return false;
  }
  // The library's own message for a call that failed.
  bool LibraryFail(const char* what) {
    // Needs a live context, so a failure to create the context is reported through Fail instead.
    const char* detail = spvc_context_get_last_error_string(m_context);
    return Fail(std::string(what) + (detail && *detail ? ": " + std::string(detail) : ""));
  }
  std::string NameOf(spvc_variable_id id, spvc_type_id baseType) const;
  bool Entry(Module* m);
  bool Resources(Module* m);
  bool Resource(spvc_resource_type type, const spvc_reflected_resource& r, Binding* out);
  bool BlockSizes(spvc_resource_type type, const spvc_reflected_resource& r, Binding* out);
  bool Image(spvc_type base, Binding* out);
  bool Inputs(const spvc_reflected_resource* list, size_t count, bool marked, Module* m);
  bool Input(const spvc_reflected_resource& r, bool marked, std::vector<VertexInput>* out);
  bool ArrayCount(spvc_type type, const std::string& name, uint64_t* count);

  // Owns everything below: m_compiler and m_resources are handles into it and are not freed on
  // their own.
  spvc_context m_context = nullptr;
  spvc_compiler m_compiler = nullptr;
  spvc_resources m_resources = nullptr;
  std::string m_error;
};

// Gives the name used in bindings and in messages. It can be empty when the module carries no
// debug names, so nothing should rely on it as a key.
std::string Reflector::NameOf(spvc_variable_id id, spvc_type_id baseType) const {
  const char* name = spvc_compiler_get_name(m_compiler, id);
  if (name && *name) return name;
  // A cbuffer's variable is anonymous; its block type carries the name.
  name = spvc_compiler_get_name(m_compiler, baseType);
  return name ? name : "";
}

bool Reflector::Entry(Module* m) {
  const spvc_entry_point* entries = nullptr;
  size_t count = 0;
  if (spvc_compiler_get_entry_points(m_compiler, &entries, &count) != SPVC_SUCCESS) return LibraryFail("entry points");
  // One module is one D3D stage object; which of several entry points to run is not said.
  if (count != 1) return Fail(std::to_string(count) + " entry points; a stage's module has exactly one");
  // The tessellation stages, among others, end in the default branch and are refused with their
  // number.
  switch (entries[0].execution_model) {
    case SpvExecutionModelVertex: m->stage = Stage::Vertex; break;
    case SpvExecutionModelGeometry: m->stage = Stage::Geometry; break;
    case SpvExecutionModelFragment: m->stage = Stage::Pixel; break;
    case SpvExecutionModelGLCompute: m->stage = Stage::Compute; break;
    default:
      return Fail("execution model " + std::to_string(static_cast<uint32_t>(entries[0].execution_model)) +
                  " is not supported");
  }
  // The string belongs to the SPIRV-Cross context, so it is copied into the module.
  m->entryPoint = entries[0].name ? entries[0].name : "";

  const SpvExecutionMode* modes = nullptr;
  size_t modeCount = 0;
  if (spvc_compiler_get_execution_modes(m_compiler, &modes, &modeCount) != SPVC_SUCCESS)
    return LibraryFail("execution modes");
  // Collected for whatever stage the module has, but stored below just for geometry. A geometry
  // shader with another input primitive, such as lines with adjacency, keeps None.
  GeometryInput input = GeometryInput::None;
  for (size_t i = 0; i < modeCount; ++i) {
    switch (modes[i]) {
      case SpvExecutionModeLocalSize:
        // The three arguments are the workgroup's x, y and z sizes, so a compute shader with
        // numthreads(8, 4, 1) gives localSize 8, 4, 1.
        for (unsigned d = 0; d < 3; ++d)
          m->localSize[d] = spvc_compiler_get_execution_mode_argument_by_index(m_compiler, modes[i], d);
        break;
      case SpvExecutionModeInputPoints: input = GeometryInput::Points; break;
      case SpvExecutionModeInputLines: input = GeometryInput::Lines; break;
      case SpvExecutionModeTriangles: input = GeometryInput::Triangles; break;
      default: break;
    }
  }
  if (m->stage == Stage::Geometry) m->geometryInput = input;
  return true;
}

// The descriptor count of an arrayed resource: the product of its dimensions, 0 when
// one of them is a runtime array.
bool Reflector::ArrayCount(spvc_type type, const std::string& name, uint64_t* count) {
  *count = 1;
  // A resource that is not an array has no dimensions, so the loop is skipped and the count stays
  // 1.
  const unsigned dimensions = spvc_type_get_num_array_dimensions(type);
  for (unsigned d = 0; d < dimensions; ++d) {
    // For a size set by a specialization constant the library returns the constant's id instead of
    // a length, so this must be ruled out before the dimension is read.
    if (!spvc_type_array_dimension_is_literal(type, d))
      return Fail("resource '" + name + "': array size given by a specialization constant");
    // The 64-bit product cannot overflow, because both factors fit in 32 bits, and it is then
    // capped at UINT32_MAX. Dimensions 4 and 3 give 12. Once a runtime dimension makes the count
    // 0, later multiplications keep it 0.
    const uint64_t length = spvc_type_get_array_dimension(type, d);
    *count = length == 0 ? 0 : std::min<uint64_t>(*count * length, UINT32_MAX);
  }
  return true;
}

bool Reflector::Image(spvc_type base, Binding* out) {
  const SpvDim dim = spvc_type_get_image_dimension(base);
  // Handled ahead of the switch so that the message names texel buffers rather than a bare
  // dimension number.
  if (dim == SpvDimBuffer) return Fail("resource '" + out->name + "': texel buffers are not supported");
  switch (dim) {
    case SpvDim1D: out->dim = ImageDim::Dim1D; break;
    case SpvDim2D: out->dim = ImageDim::Dim2D; break;
    case SpvDim3D: out->dim = ImageDim::Dim3D; break;
    case SpvDimCube: out->dim = ImageDim::Cube; break;
    default:
      return Fail("resource '" + out->name + "': image dimension " + std::to_string(static_cast<uint32_t>(dim)) +
                  " is not supported");
  }
  // Kept apart from the dimension: a 2D array image reports Dim2D with arrayed set. This concerns
  // layers within one image, not the descriptor count from ArrayCount.
  out->arrayed = spvc_type_get_image_arrayed(base) != 0;
  return true;
}

// Fills blockSize for both buffer kinds. For storage buffers it also sets the stride of a trailing
// runtime array and decides whether the binding is read-only.
bool Reflector::BlockSizes(spvc_resource_type type, const spvc_reflected_resource& r, Binding* out) {
  spvc_type block = spvc_compiler_get_type_handle(m_compiler, r.base_type_id);
  size_t size = 0;
  if (spvc_compiler_get_declared_struct_size(m_compiler, block, &size) != SPVC_SUCCESS)
    return LibraryFail(("resource '" + out->name + "'").c_str());
  // Checked before the cast below, which would otherwise drop the upper bits silently.
  if (size > UINT32_MAX) return Fail("resource '" + out->name + "' is larger than 4 GiB");
  out->blockSize = static_cast<uint32_t>(size);
  // A uniform buffer's kind was set by the caller, and it has neither a runtime array nor a
  // read-write form to work out.
  if (type == SPVC_RESOURCE_TYPE_UNIFORM_BUFFER) return true;

  // A runtime array can only be a storage block's last member; its size counts as 0 above.
  const unsigned members = spvc_type_get_num_member_types(block);
  // Guards the subtraction below: with no members, members - 1 would wrap around.
  if (members != 0) {
    spvc_type last = spvc_compiler_get_type_handle(m_compiler, spvc_type_get_member_type(block, members - 1));
    const unsigned dimensions = spvc_type_get_num_array_dimensions(last);
    // The last dimension in the library's order is the outermost one, where a runtime length can
    // stand; it reads as a literal 0. The literal test comes first because otherwise the value
    // would be a constant's id.
    if (dimensions != 0 && spvc_type_array_dimension_is_literal(last, dimensions - 1) &&
        spvc_type_get_array_dimension(last, dimensions - 1) == 0) {
      unsigned stride = 0;
      if (spvc_compiler_type_struct_member_array_stride(m_compiler, block, members - 1, &stride) != SPVC_SUCCESS)
        return LibraryFail(("resource '" + out->name + "'").c_str());
      // The distance in bytes between array elements. A block holding just a runtime array of
      // float4 with a stride of 16 gets blockSize 0 and elementStride 16; other blocks leave the
      // field at its default.
      out->elementStride = stride;
    }
  }
  // Read-only when the variable or every member of its block is NonWritable.
  const SpvDecoration* decorations = nullptr;
  size_t count = 0;
  if (spvc_compiler_get_buffer_block_decorations(m_compiler, r.id, &decorations, &count) != SPVC_SUCCESS)
    return LibraryFail(("resource '" + out->name + "'").c_str());
  // This choice decides the register class later: a read-only buffer is checked against the t
  // registers, a writable one against the u registers.
  const bool readOnly = std::find(decorations, decorations + count, SpvDecorationNonWritable) != decorations + count;
  out->kind = readOnly ? BindingKind::StorageBufferReadOnly : BindingKind::StorageBufferReadWrite;
  return true;
}

bool Reflector::Resource(spvc_resource_type type, const spvc_reflected_resource& r, Binding* out) {
  // Set first, because the helpers called below quote out->name in their messages.
  out->name = NameOf(r.id, r.base_type_id);
  // A missing decoration would read as 0 and look like a real binding 0, so its presence is tested
  // explicitly.
  if (!spvc_compiler_has_decoration(m_compiler, r.id, SpvDecorationBinding))
    return Fail("resource '" + out->name + "' has no binding number");
  out->set = spvc_compiler_get_decoration(m_compiler, r.id, SpvDecorationDescriptorSet);
  out->binding = spvc_compiler_get_decoration(m_compiler, r.id, SpvDecorationBinding);
  uint64_t count = 1;
  // The count comes from type_id, which still has the array dimensions. The base type used further
  // down has them stripped and describes a single element.
  if (!ArrayCount(spvc_compiler_get_type_handle(m_compiler, r.type_id), out->name, &count)) return false;
  // Lossless, since ArrayCount caps its result at UINT32_MAX.
  out->count = static_cast<uint32_t>(count);
  spvc_type base = spvc_compiler_get_type_handle(m_compiler, r.base_type_id);
  switch (type) {
    case SPVC_RESOURCE_TYPE_UNIFORM_BUFFER:
      out->kind = BindingKind::UniformBuffer;
      return BlockSizes(type, r, out);
    case SPVC_RESOURCE_TYPE_STORAGE_BUFFER:
      // Leaves the kind to BlockSizes, which derives it from the NonWritable decorations.
      return BlockSizes(type, r, out);
    case SPVC_RESOURCE_TYPE_SEPARATE_IMAGE:
      out->kind = BindingKind::SampledImage;
      return Image(base, out);
    case SPVC_RESOURCE_TYPE_STORAGE_IMAGE:
      out->kind = BindingKind::StorageImage;
      return Image(base, out);
    case SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS:
      out->kind = BindingKind::Sampler;
      return true;
    default:
      return Fail("resource '" + out->name + "' is of a kind this layer cannot bind");
  }
}

// Creates the resource lists, refuses kinds that have no place in the binding model, then
// collects, sorts and checks the rest. Run reads the stage inputs from the same lists, so this
// must succeed first.
bool Reflector::Resources(Module* m) {
  if (spvc_compiler_create_shader_resources(m_compiler, &m_resources) != SPVC_SUCCESS)
    return LibraryFail("resources");
  struct Refused {
    spvc_resource_type type;
    const char* what;
  };
  static constexpr Refused kRefused[] = {
      {SPVC_RESOURCE_TYPE_PUSH_CONSTANT, "push constants"},
      {SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, "combined image-samplers"},
      {SPVC_RESOURCE_TYPE_SUBPASS_INPUT, "subpass inputs"},
      {SPVC_RESOURCE_TYPE_ATOMIC_COUNTER, "atomic counters"},
      {SPVC_RESOURCE_TYPE_ACCELERATION_STRUCTURE, "acceleration structures"},
      {SPVC_RESOURCE_TYPE_SHADER_RECORD_BUFFER, "shader record buffers"},
  };
  // Refused kinds are looked for before anything is collected; the first resource found is enough
  // to fail the module and name the culprit.
  for (const Refused& k : kRefused) {
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    if (spvc_resources_get_resource_list_for_type(m_resources, k.type, &list, &count) != SPVC_SUCCESS)
      return LibraryFail("resources");
    if (count != 0)
      return Fail("resource '" + NameOf(list[0].id, list[0].base_type_id) + "': " + k.what + " are not supported");
  }
  static constexpr spvc_resource_type kBound[] = {
      SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, SPVC_RESOURCE_TYPE_STORAGE_BUFFER,    SPVC_RESOURCE_TYPE_SEPARATE_IMAGE,
      SPVC_RESOURCE_TYPE_STORAGE_IMAGE,  SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS,
  };
  for (spvc_resource_type type : kBound) {
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    if (spvc_resources_get_resource_list_for_type(m_resources, type, &list, &count) != SPVC_SUCCESS)
      return LibraryFail("resources");
    for (size_t i = 0; i < count; ++i) {
      Binding b;
      if (!Resource(type, list[i], &b)) return false;
      m->bindings.push_back(std::move(b));
    }
  }
  // Ordering by set and then binding gives a stable result whatever order the library lists the
  // kinds in, and places duplicates next to each other for the check below.
  std::sort(m->bindings.begin(), m->bindings.end(), [](const Binding& a, const Binding& b) {
    return a.set != b.set ? a.set < b.set : a.binding < b.binding;
  });
  // Comparing neighbours is enough after the sort. Starting at 1 makes a module with no bindings
  // or just one pass without a special case.
  for (size_t i = 1; i < m->bindings.size(); ++i) {
    const Binding& a = m->bindings[i - 1];
    const Binding& b = m->bindings[i];
    if (a.set == b.set && a.binding == b.binding)
      return Fail("binding " + std::to_string(b.binding) + " is declared twice ('" + a.name + "', '" + b.name + "')");
  }
  return true;
}

// Turns one shader input into one VertexInput per location it spans. Nothing is appended to out
// unless the input passes every check.
bool Reflector::Input(const spvc_reflected_resource& r, bool marked, std::vector<VertexInput>* out) {
  const char* debugName = spvc_compiler_get_name(m_compiler, r.id);
  const std::string name = debugName ? debugName : "";
  spvc_type type = spvc_compiler_get_type_handle(m_compiler, r.type_id);
  // Tested early, because the vector and column queries below make sense for numeric types and not
  // for a struct.
  if (spvc_type_get_basetype(type) == SPVC_BASETYPE_STRUCT)
    return Fail("input '" + name + "': struct vertex inputs are not supported");
  if (!spvc_compiler_has_decoration(m_compiler, r.id, SpvDecorationLocation))
    return Fail("input '" + name + "' has no location");

  // A matrix or array spans one location per column or element, as in D3D.
  const unsigned dimensions = spvc_type_get_num_array_dimensions(type);
  const unsigned columns = spvc_type_get_columns(type);
  // Starts as the number of columns, which is 1 for scalars and vectors; a one-dimensional array
  // replaces it with its length.
  uint64_t slots = columns;
  if (dimensions > 1 || (dimensions == 1 && columns > 1))
    return Fail("input '" + name + "': arrays of arrays or matrices are not supported");
  if (dimensions == 1) {
    if (!spvc_type_array_dimension_is_literal(type, 0))
      return Fail("input '" + name + "': array size given by a specialization constant");
    slots = spvc_type_get_array_dimension(type, 0);
  }
  // Rejects a zero length and bounds the loop that appends one entry per location.
  if (slots == 0 || slots > 32) return Fail("input '" + name + "' spans too many locations");
  // For a matrix this is the size of one column, matching the one-location-per-column split.
  const unsigned components = spvc_type_get_vector_size(type);
  if (components < 1 || components > 4) return Fail("input '" + name + "' has an unsupported type");
  BaseType base;
  switch (spvc_type_get_basetype(type)) {
    case SPVC_BASETYPE_FP32: base = BaseType::Float; break;
    case SPVC_BASETYPE_INT32: base = BaseType::Int; break;
    case SPVC_BASETYPE_UINT32: base = BaseType::Uint; break;
    default: return Fail("input '" + name + "': only 32-bit float and integer inputs are supported");
  }

  std::string semantic;
  // An explicit semantic decoration wins. Failing that, the debug name counts as the semantic only
  // in a module that carries the marker; otherwise the semantic stays empty rather than being
  // guessed from a variable name.
  if (spvc_compiler_has_decoration(m_compiler, r.id, SpvDecorationUserSemantic)) {
    const char* text = spvc_compiler_get_decoration_string(m_compiler, r.id, SpvDecorationUserSemantic);
    semantic = text ? text : "";
  } else if (marked) {
    semantic = name;
  }
  std::string semanticName;
  uint32_t index = 0;
  SplitSemantic(semantic, &semanticName, &index);
  const uint32_t location = spvc_compiler_get_decoration(m_compiler, r.id, SpvDecorationLocation);
  // Location and semantic index advance together. A float4x4 at location 2 with semantic WORLD
  // becomes locations 2 to 5 with WORLD 0 to 3, four components each. SplitSemantic yields at most
  // 999999999, so adding up to 31 cannot wrap the index.
  for (uint32_t i = 0; i < slots; ++i) {
    VertexInput in;
    in.location = location + i;
    in.semantic = semanticName;
    in.semanticIndex = index + i;
    in.components = components;
    in.type = base;
    out->push_back(std::move(in));
  }
  return true;
}

bool Reflector::Inputs(const spvc_reflected_resource* list, size_t count, bool marked, Module* m) {
  for (size_t i = 0; i < count; ++i)
    if (!Input(list[i], marked, &m->inputs)) return false;
  // Sorting by location makes a clash show up as two equal neighbours. Since arrays and matrices
  // are already expanded, this also catches one that runs into the next input.
  std::sort(m->inputs.begin(), m->inputs.end(),
            [](const VertexInput& a, const VertexInput& b) { return a.location < b.location; });
  for (size_t i = 1; i < m->inputs.size(); ++i)
    if (m->inputs[i].location == m->inputs[i - 1].location)
      return Fail("vertex input location " + std::to_string(m->inputs[i].location) + " is used twice");
  return true;
}

// Expects words the validator has accepted. Returns the module, or nothing with the first recorded
// reason in error.
std::optional<Module> Reflector::Run(const std::vector<uint32_t>& words, std::string* error) {
  auto fail = [&]() -> std::optional<Module> {
    // The qualified name picks the free function, which adds the "SPIR-V: " prefix and copes with
    // a null error.
    spirv::Fail(error, m_error);
    return std::nullopt;
  };
  if (spvc_context_create(&m_context) != SPVC_SUCCESS) {
    // Makes sure the destructor does not try to destroy a context that was not created.
    m_context = nullptr;
    Fail("cannot create a reflection context");
    return fail();
  }
  spvc_parsed_ir ir = nullptr;
  // No output language is chosen because the compiler is used for queries alone. It takes over the
  // parsed module, so ir must not be used again after this.
  if (spvc_context_parse_spirv(m_context, words.data(), words.size(), &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(m_context, SPVC_BACKEND_NONE, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &m_compiler) !=
          SPVC_SUCCESS) {
    LibraryFail("reflection");
    return fail();
  }
  Module m;
  // The order matters: Entry sets the stage tested below, and Resources creates the lists that the
  // inputs are read from.
  if (!Entry(&m) || !Resources(&m)) return fail();
  if (m.stage == Stage::Vertex) {
    // Built-ins such as SV_VertexID are listed apart and are not fed by an input layout.
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    if (spvc_resources_get_resource_list_for_type(m_resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count) !=
        SPVC_SUCCESS) {
      LibraryFail("inputs");
      return fail();
    }
    // The marker search parses the whole module again, so it is skipped when there are no inputs
    // to name.
    if (!Inputs(list, count, count != 0 && HasSemanticsMarker(words), &m)) return fail();
  }
  return m;
}

// Groups binding kinds by the D3D register they use: sampled images share t with read-only storage
// buffers, and storage images share u with writable ones.
RegisterClass ClassOf(BindingKind kind) {
  switch (kind) {
    case BindingKind::UniformBuffer: return RegisterClass::ConstantBuffer;
    case BindingKind::SampledImage:
    case BindingKind::StorageBufferReadOnly: return RegisterClass::ShaderResource;
    case BindingKind::Sampler: return RegisterClass::Sampler;
    case BindingKind::StorageBufferReadWrite:
    case BindingKind::StorageImage: return RegisterClass::UnorderedAccess;
  }
  // The switch covers the listed kinds; this return gives the function a value for anything else.
  return RegisterClass::ConstantBuffer;
}

const char* RegisterLetter(RegisterClass cls) {
  switch (cls) {
    case RegisterClass::ConstantBuffer: return "b";
    case RegisterClass::ShaderResource: return "t";
    case RegisterClass::Sampler: return "s";
    case RegisterClass::UnorderedAccess: return "u";
  }
  return "?";
}

}  // namespace

// Checks a module without reflecting it. The && matters: the validator runs only on words that
// were copied successfully.
bool Validate(const void* code, size_t size, std::string* why) {
  std::vector<uint32_t> words;
  return CopyWords(code, size, &words, why) && ValidateWords(words, why);
}

std::optional<Module> Reflect(const void* code, size_t size, std::string* error) {
  std::vector<uint32_t> words;
  // Repeats the full validation, so a caller need not have called Validate first; SPIRV-Cross is
  // not given unchecked words.
  if (!CopyWords(code, size, &words, error) || !ValidateWords(words, error)) return std::nullopt;
  Reflector reflector;
  return reflector.Run(words, error);
}

// Checks that every binding, with all its array elements, lies in the range BindingNumber assigns
// to its register class in this stage. Stops at the first one that does not; why is left alone on
// success.
bool CheckBindingModel(const Module& m, std::string* why) {
  for (const Binding& b : m.bindings) {
    const RegisterClass cls = ClassOf(b.kind);
    const uint32_t first = BindingNumber(m.stage, cls, 0);
    const uint32_t last = first + kRegistersPerClass;  // exclusive
    // One past the last binding used, computed in 64 bits so that a capped count of UINT32_MAX
    // cannot wrap back into range. A runtime array counts as one. At first + 2 with a count of 3,
    // the end is first + 5.
    const uint64_t end = static_cast<uint64_t>(b.binding) + (b.count == 0 ? 1 : b.count);
    // The end may equal last because both are exclusive, so an array may fill its class's range
    // right up to the final register.
    if (b.set != 0 || b.binding < first || end > last) {
      if (why) {
        *why = "resource '" + b.name + "' (set " + std::to_string(b.set) + ", binding " + std::to_string(b.binding) +
               ") is outside the " + RegisterLetter(cls) + " registers of its stage (set 0, bindings " +
               std::to_string(first) + ".." + std::to_string(last - 1) + "); give it an explicit register(" +
               RegisterLetter(cls) + "N)";
      }
      return false;
    }
  }
  return true;
}

// Splits trailing digits off as the index and upper-cases the rest: "texcoord12" gives TEXCOORD
// and 12, "POSITION" gives index 0, and an empty string gives an empty name and 0. The name must
// be a different string from semantic, because it is cleared before semantic is read.
void SplitSemantic(const std::string& semantic, std::string* name, uint32_t* index) {
  // Walks back from the end to the first trailing digit; digits elsewhere in the name stay in it.
  size_t digits = semantic.size();
  while (digits > 0 && semantic[digits - 1] >= '0' && semantic[digits - 1] <= '9') --digits;
  // More than nine digits cannot be an index; keep them as part of the name.
  if (semantic.size() - digits > 9) digits = semantic.size();
  // With at most nine digits the value stays at or below 999999999 and fits in 32 bits. If the
  // digits were kept in the name, the loop does not run and the index is 0.
  uint32_t value = 0;
  for (size_t i = digits; i < semantic.size(); ++i) value = value * 10 + static_cast<uint32_t>(semantic[i] - '0');
  name->clear();
  for (size_t i = 0; i < digits; ++i) {
    // Converts ASCII letters by hand, so the result does not depend on the locale. Upper case
    // matches the form LayoutElement stores, which lets semantics be compared directly.
    const char c = semantic[i];
    name->push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  *index = value;
}

}  // namespace gpu::spirv
