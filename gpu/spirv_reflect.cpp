// Reflection of the few things the device layer needs from a module. The reader trusts
// no count or id: every operand is bounds-checked, types may only refer to types defined
// before them (so there are no cycles), and nesting and sizes are capped.
#include "gpu/spirv_reflect.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "gpu/spirv_words.h"

namespace gpu::spirv {
namespace {

constexpr int kMaxTypeDepth = 32;
constexpr uint64_t kMaxBytes = 0xFFFFFFFFull;
constexpr uint32_t kDimBuffer = 5;
constexpr uint32_t kSampledWithSampler = 1;
constexpr uint32_t kSampledStorage = 2;

struct Type {
  uint32_t opcode = 0;
  std::vector<uint32_t> operands;  // the words after the result id
};

struct Decorations {
  bool hasSet = false, hasBinding = false, hasLocation = false;
  uint32_t set = 0, binding = 0, location = 0;
  bool builtIn = false, block = false, bufferBlock = false, nonWritable = false;
  bool hasArrayStride = false;
  uint32_t arrayStride = 0;
  bool hasSemantic = false;
  std::string semantic;
};

struct MemberDecorations {
  bool hasOffset = false;
  uint32_t offset = 0;
  uint32_t matrixStride = 0;
  bool rowMajor = false, nonWritable = false, builtIn = false;
};

struct Variable {
  uint32_t id = 0;
  uint32_t pointerType = 0;
  uint32_t storage = 0;
};

class Reader {
public:
  std::optional<Module> Run(const std::vector<uint32_t>& words, std::string* error);

private:
  bool Fail(const std::string& text) {
    if (error_.empty()) error_ = text;
    return false;
  }
  bool Read(const Instruction& in);
  bool ReadType(const Instruction& in);
  bool ReadDecoration(const Instruction& in);
  bool ReadMemberDecoration(const Instruction& in);
  const Type* FindType(uint32_t id) const {
    auto it = types_.find(id);
    return it == types_.end() ? nullptr : &it->second;
  }
  std::string NameOf(uint32_t id) const {
    auto it = names_.find(id);
    return it == names_.end() ? "%" + std::to_string(id) : "'" + it->second + "'";
  }
  bool ScalarSize(const Type& t, uint64_t* bytes);
  bool Extent(uint32_t typeId, const MemberDecorations* member, int depth, uint64_t* bytes);
  bool StructExtent(uint32_t structId, int depth, bool stopAtRuntimeArray, uint64_t* bytes,
                    uint32_t* runtimeStride);
  bool ArrayLength(uint32_t constantId, uint64_t* length);
  bool ReflectResource(const Variable& v, Binding* out);
  bool ReflectInput(uint32_t varId, std::vector<VertexInput>* out);

  uint32_t bound_ = 0;
  std::string error_;
  bool marked_ = false;
  bool haveEntry_ = false;
  uint32_t model_ = 0, entryId_ = 0;
  std::string entryName_;
  std::vector<uint32_t> interface_;
  uint32_t localSize_[3] = {1, 1, 1};
  std::unordered_map<uint32_t, std::string> names_;
  std::unordered_map<uint32_t, Type> types_;
  std::unordered_map<uint32_t, uint64_t> constants_;
  std::unordered_map<uint32_t, Decorations> decorations_;
  std::map<std::pair<uint32_t, uint32_t>, MemberDecorations> members_;
  std::vector<Variable> variables_;
  std::unordered_map<uint32_t, size_t> variableIndex_;
  std::unordered_map<uint32_t, uint64_t> structExtents_;  // memo: shared member types are sized once
};

bool IsTypeOpcode(uint32_t op) {
  switch (op) {
    case OpTypeVoid: case OpTypeBool: case OpTypeInt: case OpTypeFloat: case OpTypeVector:
    case OpTypeMatrix: case OpTypeImage: case OpTypeSampler: case OpTypeSampledImage:
    case OpTypeArray: case OpTypeRuntimeArray: case OpTypeStruct: case OpTypePointer:
      return true;
    default:
      return false;
  }
}

bool Reader::Read(const Instruction& in) {
  const uint32_t op = in.opcode();
  auto where = [&] { return "instruction at word " + std::to_string(in.offset); };
  switch (op) {
    case OpName: {
      std::string name;
      if (in.count < 3 || !in.String(2, &name)) return Fail(where() + ": malformed OpName");
      names_[in.at(1)] = std::move(name);
      return true;
    }
    case OpModuleProcessed: {
      std::string text;
      if (in.String(1, &text) && text == kSemanticsMarker) marked_ = true;
      return true;
    }
    case OpEntryPoint: {
      if (haveEntry_) return true;  // the first entry point is the module's
      size_t next = 0;
      if (in.count < 4 || !in.String(3, &entryName_, &next)) return Fail(where() + ": malformed OpEntryPoint");
      haveEntry_ = true;
      model_ = in.at(1);
      entryId_ = in.at(2);
      for (size_t i = next; i < in.count; ++i) interface_.push_back(in.words[i]);
      return true;
    }
    case OpExecutionMode:
      if (in.count >= 6 && in.at(2) == kExecutionModeLocalSize && haveEntry_ && in.at(1) == entryId_) {
        for (int i = 0; i < 3; ++i) localSize_[i] = in.at(3 + i);
      }
      return true;
    case OpDecorate:
    case OpDecorateString:
      return ReadDecoration(in);
    case OpMemberDecorate:
      return ReadMemberDecoration(in);
    case OpConstant: {
      if (in.count < 4) return Fail(where() + ": malformed OpConstant");
      const Type* t = FindType(in.at(1));
      if (t && t->opcode == OpTypeInt && !t->operands.empty() && t->operands[0] == 32)
        constants_[in.at(2)] = in.at(3);
      return true;
    }
    case OpVariable:
      if (in.count < 4) return Fail(where() + ": malformed OpVariable");
      variableIndex_.emplace(in.at(2), variables_.size());
      variables_.push_back({in.at(2), in.at(1), in.at(3)});
      return true;
    default:
      if (IsTypeOpcode(op)) return ReadType(in);
      return true;
  }
}

bool Reader::ReadType(const Instruction& in) {
  const uint32_t op = in.opcode();
  if (in.count < 2) return Fail("type at word " + std::to_string(in.offset) + " has no result id");
  const uint32_t id = in.at(1);
  if (id == 0 || id >= bound_) return Fail("type id %" + std::to_string(id) + " is outside the id bound");
  if (types_.count(id)) return Fail("type id %" + std::to_string(id) + " is defined twice");
  Type t;
  t.opcode = op;
  t.operands.assign(in.words + 2, in.words + in.count);
  // Minimum operand counts of the types whose operands are read.
  size_t need = 0;
  switch (op) {
    case OpTypeInt: need = 2; break;
    case OpTypeFloat: need = 1; break;
    case OpTypeVector: case OpTypeMatrix: case OpTypeArray: case OpTypePointer: need = 2; break;
    case OpTypeImage: need = 7; break;
    case OpTypeSampledImage: case OpTypeRuntimeArray: need = 1; break;
    default: break;
  }
  if (t.operands.size() < need) return Fail("type %" + std::to_string(id) + " is truncated");
  // Element and member types must already exist; this keeps the type graph acyclic.
  std::vector<uint32_t> refs;
  switch (op) {
    case OpTypeVector: case OpTypeMatrix: case OpTypeArray: case OpTypeRuntimeArray:
    case OpTypeSampledImage: case OpTypeImage:
      refs.push_back(t.operands[0]);
      break;
    case OpTypeStruct:
      refs = t.operands;
      break;
    default:
      break;
  }
  for (uint32_t r : refs)
    if (!FindType(r)) return Fail("type %" + std::to_string(id) + " refers to undefined type %" + std::to_string(r));
  // Shapes the size arithmetic relies on: vectors of 2..4 scalars, matrices of 2..4 vectors.
  if (op == OpTypeVector) {
    const uint32_t c = FindType(t.operands[0])->opcode;
    if ((c != OpTypeInt && c != OpTypeFloat && c != OpTypeBool) || t.operands[1] < 2 || t.operands[1] > 4)
      return Fail("vector type %" + std::to_string(id) + " is malformed");
  }
  if (op == OpTypeMatrix &&
      (FindType(t.operands[0])->opcode != OpTypeVector || t.operands[1] < 2 || t.operands[1] > 4))
    return Fail("matrix type %" + std::to_string(id) + " is malformed");
  types_.emplace(id, std::move(t));
  return true;
}

bool Reader::ReadDecoration(const Instruction& in) {
  if (in.count < 3) return Fail("decoration at word " + std::to_string(in.offset) + " is truncated");
  Decorations& d = decorations_[in.at(1)];
  const uint32_t value = in.at(3);
  const bool hasValue = in.count >= 4;
  switch (in.at(2)) {
    case DecorationDescriptorSet: d.hasSet = hasValue; d.set = value; break;
    case DecorationBinding: d.hasBinding = hasValue; d.binding = value; break;
    case DecorationLocation: d.hasLocation = hasValue; d.location = value; break;
    case DecorationArrayStride: d.hasArrayStride = hasValue; d.arrayStride = value; break;
    case DecorationBuiltIn: d.builtIn = true; break;
    case DecorationBlock: d.block = true; break;
    case DecorationBufferBlock: d.bufferBlock = true; break;
    case DecorationNonWritable: d.nonWritable = true; break;
    case DecorationUserSemantic:
      if (in.opcode() == OpDecorateString) d.hasSemantic = in.String(3, &d.semantic);
      break;
    default: break;
  }
  return true;
}

bool Reader::ReadMemberDecoration(const Instruction& in) {
  if (in.count < 4) return Fail("member decoration at word " + std::to_string(in.offset) + " is truncated");
  MemberDecorations& m = members_[{in.at(1), in.at(2)}];
  const uint32_t value = in.at(4);
  switch (in.at(3)) {
    case DecorationOffset: m.hasOffset = in.count >= 5; m.offset = value; break;
    case DecorationMatrixStride: m.matrixStride = value; break;
    case DecorationRowMajor: m.rowMajor = true; break;
    case DecorationNonWritable: m.nonWritable = true; break;
    case DecorationBuiltIn: m.builtIn = true; break;
    default: break;
  }
  return true;
}

bool Reader::ScalarSize(const Type& t, uint64_t* bytes) {
  if ((t.opcode == OpTypeInt || t.opcode == OpTypeFloat) && !t.operands.empty() && t.operands[0] % 8 == 0 &&
      t.operands[0] != 0 && t.operands[0] <= 64) {
    *bytes = t.operands[0] / 8;
    return true;
  }
  if (t.opcode == OpTypeBool) {  // only in non-external storage; count it as 4 bytes
    *bytes = 4;
    return true;
  }
  return Fail("type is not a sized scalar");
}

bool Reader::ArrayLength(uint32_t constantId, uint64_t* length) {
  auto it = constants_.find(constantId);
  if (it == constants_.end()) return Fail("array length %" + std::to_string(constantId) + " is not a 32-bit integer constant");
  *length = it->second;
  return true;
}

// Bytes from the start of a value of `typeId` to the end of its last byte, under the
// explicit layout decorations (offsets and strides), so a block's extent is exact.
bool Reader::Extent(uint32_t typeId, const MemberDecorations* member, int depth, uint64_t* bytes) {
  if (depth > kMaxTypeDepth) return Fail("types nest too deeply");
  const Type* t = FindType(typeId);
  if (!t) return Fail("undefined type %" + std::to_string(typeId));
  switch (t->opcode) {
    case OpTypeInt: case OpTypeFloat: case OpTypeBool:
      return ScalarSize(*t, bytes);
    case OpTypeVector: {
      uint64_t scalar = 0;
      const Type* c = FindType(t->operands[0]);
      if (!c || !ScalarSize(*c, &scalar)) return Fail("vector of a non-scalar type");
      *bytes = scalar * t->operands[1];
      return true;
    }
    case OpTypeMatrix: {
      const Type* column = FindType(t->operands[0]);
      const uint64_t columns = t->operands[1];
      if (!column || column->opcode != OpTypeVector || columns == 0) return Fail("malformed matrix type");
      uint64_t scalar = 0;
      const Type* c = FindType(column->operands[0]);
      if (!c || !ScalarSize(*c, &scalar)) return Fail("matrix of a non-scalar type");
      const uint64_t rows = column->operands[1];
      if (rows == 0) return Fail("malformed matrix type");
      const uint64_t stride = member ? member->matrixStride : 0;
      if (stride == 0) {
        *bytes = rows * columns * scalar;
      } else if (member->rowMajor) {
        *bytes = (rows - 1) * stride + columns * scalar;
      } else {
        *bytes = (columns - 1) * stride + rows * scalar;
      }
      return true;
    }
    case OpTypeArray: {
      uint64_t length = 0, element = 0;
      if (!ArrayLength(t->operands[1], &length) || !Extent(t->operands[0], member, depth + 1, &element))
        return false;
      if (length == 0) return Fail("array of length 0");
      auto d = decorations_.find(typeId);
      const uint64_t stride = (d != decorations_.end() && d->second.hasArrayStride) ? d->second.arrayStride : element;
      // Both factors are below 2^32, so the product cannot wrap; the sum is checked after.
      *bytes = (length - 1) * stride + element;
      return *bytes <= kMaxBytes || Fail("type is larger than 4 GiB");
    }
    case OpTypeStruct: {
      auto memo = structExtents_.find(typeId);
      if (memo != structExtents_.end()) {
        *bytes = memo->second;
        return true;
      }
      uint32_t unusedStride = 0;
      if (!StructExtent(typeId, depth + 1, false, bytes, &unusedStride)) return false;
      structExtents_.emplace(typeId, *bytes);
      return true;
    }
    case OpTypeRuntimeArray:
      return Fail("runtime array inside a sized type");
    default:
      return Fail("type %" + std::to_string(typeId) + " has no size");
  }
}

bool Reader::StructExtent(uint32_t structId, int depth, bool stopAtRuntimeArray, uint64_t* bytes,
                          uint32_t* runtimeStride) {
  if (depth > kMaxTypeDepth) return Fail("types nest too deeply");
  const Type* t = FindType(structId);
  if (!t || t->opcode != OpTypeStruct) return Fail("%" + std::to_string(structId) + " is not a struct");
  uint64_t end = 0;
  for (uint32_t i = 0; i < t->operands.size(); ++i) {
    auto m = members_.find({structId, i});
    const MemberDecorations* md = m == members_.end() ? nullptr : &m->second;
    const uint64_t offset = md && md->hasOffset ? md->offset : end;
    const Type* mt = FindType(t->operands[i]);
    if (mt && mt->opcode == OpTypeRuntimeArray) {
      if (!stopAtRuntimeArray || i + 1 != t->operands.size())
        return Fail("runtime array that is not the last member of a buffer block");
      auto d = decorations_.find(t->operands[i]);
      *runtimeStride = d != decorations_.end() ? d->second.arrayStride : 0;
      end = std::max(end, offset);
      break;
    }
    uint64_t size = 0;
    if (!Extent(t->operands[i], md, depth + 1, &size)) return false;
    end = std::max(end, offset + size);
  }
  if (end > kMaxBytes) return Fail("block is larger than 4 GiB");
  *bytes = end;
  return true;
}

bool Reader::ReflectResource(const Variable& v, Binding* out) {
  const Type* ptr = FindType(v.pointerType);
  if (!ptr || ptr->opcode != OpTypePointer) return Fail("variable " + NameOf(v.id) + " has no pointer type");
  uint32_t typeId = ptr->operands[1];
  const Type* t = FindType(typeId);
  uint64_t count = 1;
  for (int depth = 0; t && (t->opcode == OpTypeArray || t->opcode == OpTypeRuntimeArray); ++depth) {
    if (depth > kMaxTypeDepth) return Fail("types nest too deeply");
    if (t->opcode == OpTypeRuntimeArray) {
      count = 0;
    } else {
      uint64_t length = 0;
      if (!ArrayLength(t->operands[1], &length)) return false;
      count = std::min<uint64_t>(count * length, kMaxBytes);
    }
    typeId = t->operands[0];
    t = FindType(typeId);
  }
  if (!t) return Fail("variable " + NameOf(v.id) + " has an undefined type");

  const auto dit = decorations_.find(v.id);
  const Decorations none;
  const Decorations& d = dit == decorations_.end() ? none : dit->second;
  const std::string name = NameOf(v.id);
  if (!d.hasBinding) return Fail("resource " + name + " has no binding number");
  out->set = d.hasSet ? d.set : 0;
  out->binding = d.binding;
  out->count = static_cast<uint32_t>(count);
  auto nit = names_.find(v.id);
  if (nit != names_.end()) out->name = nit->second;

  if (v.storage == StorageUniformConstant) {
    if (t->opcode == OpTypeSampler) {
      out->kind = BindingKind::Sampler;
      return true;
    }
    if (t->opcode == OpTypeSampledImage) return Fail("resource " + name + ": combined image-samplers are not supported");
    if (t->opcode != OpTypeImage) return Fail("resource " + name + " has an unsupported type");
    const uint32_t dim = t->operands[1];
    const uint32_t sampled = t->operands[5];
    if (dim == kDimBuffer) return Fail("resource " + name + ": texel buffers are not supported");
    if (dim > static_cast<uint32_t>(ImageDim::Cube))
      return Fail("resource " + name + ": image dimension " + std::to_string(dim) + " is not supported");
    out->dim = static_cast<ImageDim>(dim);
    out->arrayed = t->operands[3] != 0;
    if (sampled == kSampledWithSampler) {
      out->kind = BindingKind::SampledImage;
    } else if (sampled == kSampledStorage) {
      out->kind = BindingKind::StorageImage;
    } else {
      return Fail("resource " + name + ": image of unknown use");
    }
    return true;
  }

  if (t->opcode != OpTypeStruct) return Fail("resource " + name + " is not a block");
  if (out->name.empty()) {  // a cbuffer's variable is anonymous; its block type has the name
    auto tn = names_.find(typeId);
    if (tn != names_.end()) out->name = tn->second;
  }
  const auto sit = decorations_.find(typeId);
  const bool block = sit != decorations_.end() && sit->second.block;
  const bool bufferBlock = sit != decorations_.end() && sit->second.bufferBlock;
  bool storage = false;
  if (v.storage == StorageUniform && block) {
    out->kind = BindingKind::UniformBuffer;
  } else if ((v.storage == StorageUniform && bufferBlock) || (v.storage == StorageStorageBuffer && block)) {
    storage = true;
  } else {
    return Fail("resource " + name + " is neither a uniform nor a storage block");
  }

  uint64_t size = 0;
  uint32_t stride = 0;
  if (!StructExtent(typeId, 0, storage, &size, &stride)) {
    error_ = "resource " + name + ": " + error_;
    return false;
  }
  out->blockSize = static_cast<uint32_t>(size);
  if (!storage) return true;
  out->elementStride = stride;
  // Read-only when the variable or every member of its block is NonWritable.
  bool readOnly = d.nonWritable;
  if (!readOnly) {
    readOnly = !t->operands.empty();
    for (uint32_t i = 0; i < t->operands.size(); ++i) {
      auto m = members_.find({typeId, i});
      if (m == members_.end() || !m->second.nonWritable) readOnly = false;
    }
  }
  out->kind = readOnly ? BindingKind::StorageBufferReadOnly : BindingKind::StorageBufferReadWrite;
  return true;
}

bool Reader::ReflectInput(uint32_t varId, std::vector<VertexInput>* out) {
  const auto dit = decorations_.find(varId);
  const Decorations none;
  const Decorations& d = dit == decorations_.end() ? none : dit->second;
  if (d.builtIn) return true;
  const auto vit = variableIndex_.find(varId);
  if (vit == variableIndex_.end()) return Fail("interface id %" + std::to_string(varId) + " is not a variable");
  const Variable* v = &variables_[vit->second];
  if (v->storage != StorageInput) return true;  // outputs share the interface list
  const Type* ptr = FindType(v->pointerType);
  if (!ptr || ptr->opcode != OpTypePointer) return Fail("input " + NameOf(varId) + " has no pointer type");
  const Type* t = FindType(ptr->operands[1]);
  if (!t) return Fail("input " + NameOf(varId) + " has an undefined type");
  if (t->opcode == OpTypeStruct) {
    // A block of built-ins (gl_PerVertex-like) is not fed by an input layout.
    auto m = members_.find({ptr->operands[1], 0});
    if (m != members_.end() && m->second.builtIn) return true;
    return Fail("input " + NameOf(varId) + ": struct vertex inputs are not supported");
  }
  if (!d.hasLocation) return Fail("input " + NameOf(varId) + " has no location");

  // A matrix or array spans one location per column or element.
  uint64_t slots = 1;
  const Type* element = t;
  if (t->opcode == OpTypeMatrix || t->opcode == OpTypeArray) {
    if (t->opcode == OpTypeMatrix) {
      slots = t->operands[1];
    } else if (!ArrayLength(t->operands[1], &slots)) {
      return false;
    }
    element = FindType(t->operands[0]);
    if (!element) return Fail("input " + NameOf(varId) + " has an undefined type");
  }
  if (slots == 0 || slots > 32) return Fail("input " + NameOf(varId) + " spans too many locations");
  uint32_t components = 1;
  const Type* scalar = element;
  if (element->opcode == OpTypeVector) {
    components = element->operands[1];
    scalar = FindType(element->operands[0]);
  }
  if (!scalar || components < 1 || components > 4) return Fail("input " + NameOf(varId) + " has an unsupported type");
  BaseType base;
  if (scalar->opcode == OpTypeFloat && scalar->operands[0] == 32) {
    base = BaseType::Float;
  } else if (scalar->opcode == OpTypeInt && scalar->operands[0] == 32) {
    base = scalar->operands[1] ? BaseType::Int : BaseType::Uint;
  } else {
    return Fail("input " + NameOf(varId) + ": only 32-bit float and integer inputs are supported");
  }

  std::string semantic, name;
  if (d.hasSemantic) {
    semantic = d.semantic;
  } else if (marked_) {
    auto nit = names_.find(varId);
    if (nit != names_.end()) semantic = nit->second;
  }
  uint32_t index = 0;
  SplitSemantic(semantic, &name, &index);
  for (uint32_t i = 0; i < slots; ++i) {
    VertexInput in;
    in.location = d.location + i;
    in.semantic = name;
    in.semanticIndex = index + i;
    in.components = components;
    in.type = base;
    out->push_back(std::move(in));
  }
  return true;
}

std::optional<Module> Reader::Run(const std::vector<uint32_t>& words, std::string* error) {
  bound_ = words[3];
  bool ok = true;
  ForEachInstruction(words, [&](const Instruction& in) {
    if (ok) ok = Read(in);
  });
  auto fail = [&](const std::string& text) -> std::optional<Module> {
    if (error) *error = "SPIR-V: " + (error_.empty() ? text : error_);
    return std::nullopt;
  };
  if (!ok) return fail(error_);
  if (!haveEntry_) return fail("no entry point");

  Module m;
  switch (model_) {
    case 0: m.stage = Stage::Vertex; break;
    case 3: m.stage = Stage::Geometry; break;
    case 4: m.stage = Stage::Pixel; break;
    case 5: m.stage = Stage::Compute; break;
    default: return fail("execution model " + std::to_string(model_) + " is not supported");
  }
  m.entryPoint = entryName_;
  for (int i = 0; i < 3; ++i) m.localSize[i] = localSize_[i];

  for (const Variable& v : variables_) {
    if (v.storage == StoragePushConstant) return fail("push constants are not supported");
    if (v.storage != StorageUniformConstant && v.storage != StorageUniform && v.storage != StorageStorageBuffer)
      continue;
    Binding b;
    if (!ReflectResource(v, &b)) return fail(error_);
    m.bindings.push_back(std::move(b));
  }
  std::sort(m.bindings.begin(), m.bindings.end(), [](const Binding& a, const Binding& b) {
    return a.set != b.set ? a.set < b.set : a.binding < b.binding;
  });
  for (size_t i = 1; i < m.bindings.size(); ++i) {
    const Binding& a = m.bindings[i - 1];
    const Binding& b = m.bindings[i];
    if (a.set == b.set && a.binding == b.binding)
      return fail("binding " + std::to_string(b.binding) + " is declared twice ('" + a.name + "', '" + b.name + "')");
  }

  if (m.stage == Stage::Vertex) {
    for (uint32_t id : interface_)
      if (!ReflectInput(id, &m.inputs)) return fail(error_);
    std::sort(m.inputs.begin(), m.inputs.end(),
              [](const VertexInput& a, const VertexInput& b) { return a.location < b.location; });
    for (size_t i = 1; i < m.inputs.size(); ++i)
      if (m.inputs[i].location == m.inputs[i - 1].location)
        return fail("vertex input location " + std::to_string(m.inputs[i].location) + " is used twice");
  }
  return m;
}

RegisterClass ClassOf(BindingKind kind) {
  switch (kind) {
    case BindingKind::UniformBuffer: return RegisterClass::ConstantBuffer;
    case BindingKind::SampledImage:
    case BindingKind::StorageBufferReadOnly: return RegisterClass::ShaderResource;
    case BindingKind::Sampler: return RegisterClass::Sampler;
    case BindingKind::StorageBufferReadWrite:
    case BindingKind::StorageImage: return RegisterClass::UnorderedAccess;
  }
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

bool CheckBindingModel(const Module& m, std::string* why) {
  for (const Binding& b : m.bindings) {
    const RegisterClass cls = ClassOf(b.kind);
    const uint32_t first = BindingNumber(m.stage, cls, 0);
    const uint32_t last = first + kRegistersPerClass;  // exclusive
    const uint64_t end = static_cast<uint64_t>(b.binding) + (b.count == 0 ? 1 : b.count);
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

void SplitSemantic(const std::string& semantic, std::string* name, uint32_t* index) {
  size_t digits = semantic.size();
  while (digits > 0 && semantic[digits - 1] >= '0' && semantic[digits - 1] <= '9') --digits;
  // More than nine digits cannot be an index; keep them as part of the name.
  if (semantic.size() - digits > 9) digits = semantic.size();
  uint32_t value = 0;
  for (size_t i = digits; i < semantic.size(); ++i) value = value * 10 + static_cast<uint32_t>(semantic[i] - '0');
  name->clear();
  for (size_t i = 0; i < digits; ++i) {
    const char c = semantic[i];
    name->push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  *index = value;
}

std::optional<Module> Reflect(const void* code, size_t size, std::string* error) {
  if (!Validate(code, size, error)) return std::nullopt;
  std::vector<uint32_t> words;
  CopyWords(code, size, &words);
  Reader reader;
  return reader.Run(words, error);
}

}  // namespace gpu::spirv
