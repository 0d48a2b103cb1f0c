#pragma once
// Input-layout logic shared by the backend (internal to gpu/): normalising element
// descriptions and matching them by semantic against a vertex shader's inputs.
#include <cstdint>
#include <string>
#include <vector>

#include "core/sysResult.h"
#include "gpu/descs.h"
#include "gpu/spirv_reflect.h"

namespace gpu {

// One element with its semantic copied and its offset made absolute.
struct LayoutElement {
  std::string semantic;  // upper case
  uint32_t semanticIndex = 0;
  FORMAT format = FORMAT_UNKNOWN;
  uint32_t slot = 0;
  uint32_t offset = 0;
  bool perInstance = false;
};

// A vertex attribute for the pipeline: shader location fed from slot + offset.
struct VertexAttribute {
  uint32_t location = 0;
  FORMAT format = FORMAT_UNKNOWN;
  uint32_t slot = 0;
  uint32_t offset = 0;
};

// Copies and checks the elements (named, known vertex format, slot in range, step rate
// 0 or 1, no duplicate semantic) and resolves APPEND_ALIGNED_ELEMENT offsets per slot.
HRESULT NormalizeInputElements(const InputElementDesc* elements, uint32_t count,
                               std::vector<LayoutElement>* out, std::string* why);

// Finds, for each shader input, the element with its semantic name and index; fails with
// E_INVALIDARG when an input has no element or an element's component type does not fit.
// Elements the shader does not read are allowed (and ignored), as in D3D.
HRESULT MatchInputLayout(const std::vector<LayoutElement>& elements,
                         const std::vector<spirv::VertexInput>& inputs,
                         std::vector<VertexAttribute>* out, std::string* why);

}  // namespace gpu
