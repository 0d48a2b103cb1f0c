/*
 * Turns caller-supplied vertex element descriptions into a shader's vertex attributes in two
 * steps. NormalizeInputElements validates the elements and resolves their names and offsets;
 * MatchInputLayout then looks up an element for each shader input. Both clear their output first
 * and, on failure, return E_INVALIDARG with the reason in *why, possibly leaving the entries
 * accepted so far in the output.
 */
#include "gpu/input_layout.h"

#include <cctype>

namespace gpu {

namespace {

bool IsVertexFormat(FORMAT f) {
  switch (f) {
    case FORMAT_R32G32B32A32_FLOAT:
    case FORMAT_R32G32B32A32_UINT:
    case FORMAT_R32G32B32_FLOAT:
    case FORMAT_R32G32_FLOAT:
    case FORMAT_R32_FLOAT:
    case FORMAT_R32_UINT:
    case FORMAT_R8G8B8A8_UNORM:
    case FORMAT_B8G8R8A8_UNORM:
    case FORMAT_R16G16B16A16_FLOAT:
      return true;
    default:
      return false;
  }
}

// The unsigned char cast matters because toupper is undefined for negative values other than EOF.
std::string Upper(const char* s) {
  std::string out;
  for (; *s; ++s) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*s))));
  return out;
}

}  // namespace

HRESULT NormalizeInputElements(const InputElementDesc* elements, uint32_t count,
                               std::vector<LayoutElement>* out, std::string* why) {
  out->clear();
  if (count > 0 && !elements) {
    *why = "element array is null";
    return E_INVALIDARG;
  }
  // Next free byte in each slot, so elements of different slots can be interleaved in the array
  // without disturbing each other's offsets.
  uint32_t next[kVertexBufferSlots] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const InputElementDesc& e = elements[i];
    if (!e.SemanticName || !*e.SemanticName) {
      *why = "element " + std::to_string(i) + " has no semantic name";
      return E_INVALIDARG;
    }
    if (!IsVertexFormat(e.Format)) {
      *why = std::string("element ") + e.SemanticName + " has an unsupported format";
      return E_INVALIDARG;
    }
    if (e.InputSlot >= kVertexBufferSlots) {
      *why = std::string("element ") + e.SemanticName + " uses a slot beyond the limit";
      return E_INVALIDARG;
    }
    if (e.InstanceDataStepRate > 1) {
      *why = "instance step rates above 1 are not supported";
      return E_INVALIDARG;
    }
    LayoutElement le;
    le.semantic = Upper(e.SemanticName);
    le.semanticIndex = e.SemanticIndex;
    le.format = e.Format;
    le.slot = e.InputSlot;
    // In one slot, an appended R32G32B32_FLOAT gets offset 0 and an appended R32G32_FLOAT after it
    // gets 12, leaving 20 as the next offset. An explicit offset also moves that position.
    le.offset = e.AlignedByteOffset == APPEND_ALIGNED_ELEMENT ? next[e.InputSlot] : e.AlignedByteOffset;
    le.perInstance = e.InputSlotClass == INPUT_PER_INSTANCE_DATA;
    // Tested after resolving, so appended offsets are limited too; exactly 2048 still passes.
    if (le.offset > 2048) {
      *why = std::string("element ") + e.SemanticName + " lies beyond 2048 bytes";
      return E_INVALIDARG;
    }
    next[e.InputSlot] = le.offset + GetFormatInfo(e.Format).bytes;
    // Names are already upper case here, so duplicates differing only in case are caught.
    for (const LayoutElement& other : *out) {
      if (other.semantic == le.semantic && other.semanticIndex == le.semanticIndex) {
        *why = "semantic " + le.semantic + std::to_string(le.semanticIndex) + " appears twice";
        return E_INVALIDARG;
      }
    }
    out->push_back(std::move(le));
  }
  return S_OK;
}

HRESULT MatchInputLayout(const std::vector<LayoutElement>& elements,
                         const std::vector<spirv::VertexInput>& inputs,
                         std::vector<VertexAttribute>* out, std::string* why) {
  out->clear();
  for (const spirv::VertexInput& in : inputs) {
    const LayoutElement* found = nullptr;
    for (const LayoutElement& e : elements) {
      // This comparison is exact, so the shader's semantic names must be upper case as well.
      // Elements that no input asks for are simply left out.
      if (e.semantic == in.semantic && e.semanticIndex == in.semanticIndex) {
        found = &e;
        break;
      }
    }
    if (!found) {
      *why = "the vertex shader reads " + (in.semantic.empty() ? std::string("an unnamed input") : in.semantic) +
             std::to_string(in.semanticIndex) + ", which the layout does not provide";
      return E_INVALIDARG;
    }
    const FormatInfo fi = GetFormatInfo(found->format);
    const bool shaderFloat = in.type == spirv::BaseType::Float;
    // Equality means a mismatch: a float input with R32_UINT gives true == true and fails, while
    // R8G8B8A8_UNORM gives true == false and passes, since normalized formats are read as floats.
    if (shaderFloat == fi.isInteger) {
      *why = "element " + found->semantic + std::to_string(found->semanticIndex) +
             " has a component type the shader input does not take";
      return E_INVALIDARG;
    }
    out->push_back({in.location, found->format, found->slot, found->offset});
  }
  return S_OK;
}

}  // namespace gpu
