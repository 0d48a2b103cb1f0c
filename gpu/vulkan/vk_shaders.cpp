// Shader stages from SPIR-V and input layouts matched against vertex shaders.
#include <cstdio>
#include <cstring>
#include <vector>

#include "gpu/vulkan/vk_device.h"
#include "gpu/vulkan/vk_resources.h"

namespace gpu::vk {

// Turns SPIR-V into shader objects and checks input layouts against vertex code. Each stage goes
// through CreateShader, whose object calls ShaderCore::Init to reflect the code, check its stage
// and bindings, and only then create the driver module; compute shaders also get their pipeline at
// once. Accepted vertex code is remembered with its reflection, so CreateInputLayout can skip
// reflecting the same bytes again. Init takes the device reference before its first check, and
// Destroy gives it back, so even a failed shader balances the count.
HRESULT ShaderCore::Init(DeviceImpl* dev, const void* code, size_t size, spirv::Stage stage) {
  device = dev;
  device->AddPrivateRef();
  if (!code || size == 0) return E_INVALIDARG;
  std::string why;
  std::optional<spirv::Module> mod = spirv::Reflect(code, size, &why);
  if (!mod || mod->stage != stage || !spirv::CheckBindingModel(*mod, &why)) return E_INVALIDARG;
  reflection = std::move(*mod);
  // The driver wants 4-byte-aligned words; file buffers need not be.
  std::vector<uint32_t> aligned(size / 4);
  std::memcpy(aligned.data(), code, aligned.size() * 4);
  VkShaderModuleCreateInfo ci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  ci.codeSize = aligned.size() * 4;
  ci.pCode = aligned.data();
  const HRESULT hr = device->Check(vkCreateShaderModule(device->vkDevice(), &ci, nullptr, &module));
  // Only code the driver accepted is remembered, keyed by the caller's original bytes.
  if (SUCCEEDED(hr) && stage == spirv::Stage::Vertex) device->RememberVertexCode(code, size, reflection);
  // The move has to wait until the module exists, because `ci.pCode` points into this vector.
  // Compute code is not kept, as the words serve only the inline lane's passes.
  if (device->inlineLane() && stage != spirv::Stage::Compute) words = std::move(aligned);
  return hr;
}

// The key is the full bytecode, so a hit means identical bytes. The pointer refers into the map
// and dies when RememberVertexCode clears it, so it must not be held across the creation of
// another vertex shader.
const spirv::Module* DeviceImpl::AcceptedVertexCode(const void* code, size_t size) const {
  const auto it = m_vertexCode.find(std::string(static_cast<const char*>(code), size));
  return it == m_vertexCode.end() ? nullptr : &it->second;
}

void DeviceImpl::RememberVertexCode(const void* code, size_t size, const spirv::Module& reflection) {
  // A program has a few dozen vertex shaders; one that makes them without end gets no memo.
  constexpr size_t kMaxRemembered = 256;
  // The whole memo is dropped at once: with 256 entries stored, the next call leaves just its own.
  // Losing an entry only costs a fresh reflection.
  if (m_vertexCode.size() >= kMaxRemembered) m_vertexCode.clear();
  m_vertexCode.emplace(std::string(static_cast<const char*>(code), size), reflection);
}

// A null `device` means Init never ran or Destroy already did, so repeated calls do nothing. The
// pointer is cleared first and the reference released last, after the final use of the device.
void ShaderCore::Destroy() {
  if (!device) return;
  device->DeferDestroy(VK_OBJECT_TYPE_SHADER_MODULE, reinterpret_cast<uint64_t>(module));
  device->DeferDestroy(VK_OBJECT_TYPE_SHADER_MODULE, reinterpret_cast<uint64_t>(inlineModule), kInlineLane);
  module = inlineModule = VK_NULL_HANDLE;
  DeviceImpl* dev = device;
  device = nullptr;
  dev->ReleasePrivateRef();
}

// The pipeline must be queued before core.Destroy(), which clears the device pointer needed here.
CSImpl::~CSImpl() {
  if (core.device) core.device->DeferDestroy(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<uint64_t>(pipeline));
  core.Destroy();
}

// T is the API type handed out and CoreT the implementation that owns a `core`. If Init fails,
// Release runs the destructor, whose core.Destroy() returns the device reference.
template <class T, class CoreT>
HRESULT DeviceImpl::CreateShader(const void* code, size_t size, spirv::Stage stage, T** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (m_lost) return DXGI_ERROR_DEVICE_REMOVED;
  auto* s = new CoreT();
  HRESULT hr = s->core.Init(this, code, size, stage);
  if (FAILED(hr)) {
    s->Release();
    return hr;
  }
  *out = s;
  return S_OK;
}

HRESULT DeviceImpl::CreateVertexShader(const void* code, size_t size, VertexShader** out) {
  return CreateShader<VertexShader, VSImpl>(code, size, spirv::Stage::Vertex, out);
}

HRESULT DeviceImpl::CreateGeometryShader(const void* code, size_t size, GeometryShader** out) {
  return CreateShader<GeometryShader, GSImpl>(code, size, spirv::Stage::Geometry, out);
}

HRESULT DeviceImpl::CreatePixelShader(const void* code, size_t size, PixelShader** out) {
  return CreateShader<PixelShader, PSImpl>(code, size, spirv::Stage::Pixel, out);
}

// The shader is held in a local until its pipeline exists, so `*out` stays null if a later step
// fails.
HRESULT DeviceImpl::CreateComputeShader(const void* code, size_t size, ComputeShader** out) {
  ComputeShader* shader = nullptr;
  HRESULT hr = CreateShader<ComputeShader, CSImpl>(code, size, spirv::Stage::Compute, &shader);
  if (FAILED(hr)) return hr;
  // A compute pipeline depends on nothing but the shader: build it now.
  auto* cs = Impl<CSImpl>(shader);
  const spirv::Module* mods[] = {&cs->core.reflection};
  // A null layout skips pipeline creation and leaves `hr` to carry the reason to the check below.
  cs->layout = GetPipelineLayout(mods, 1, &hr);
  if (cs->layout) {
    VkComputePipelineCreateInfo ci{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    ci.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    ci.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    ci.stage.module = cs->core.module;
    // The entry-point name is borrowed from the reflection, which lives as long as the shader
    // object.
    ci.stage.pName = cs->core.reflection.entryPoint.c_str();
    ci.layout = cs->layout->layout;
    hr = Check(vkCreateComputePipelines(m_device, VK_NULL_HANDLE, 1, &ci, nullptr, &cs->pipeline));
  }
  if (FAILED(hr)) {
    shader->Release();
    return hr;
  }
  *out = shader;
  return S_OK;
}

HRESULT DeviceImpl::CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* vsCode,
                                      size_t vsSize, InputLayout** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (m_lost) return DXGI_ERROR_DEVICE_REMOVED;
  if (!vsCode || vsSize == 0) return E_INVALIDARG;
  std::string why;
  std::vector<LayoutElement> normal;
  HRESULT hr = NormalizeInputElements(elements, count, &normal, &why);
  if (FAILED(hr)) return hr;
  const spirv::Module* mod = AcceptedVertexCode(vsCode, vsSize);
  // Declared outside the branch because `mod` may point into it until matching is done.
  std::optional<spirv::Module> reflected;
  if (!mod) {
    reflected = spirv::Reflect(vsCode, vsSize, &why);
    if (!reflected || reflected->stage != spirv::Stage::Vertex) return E_INVALIDARG;
    mod = &*reflected;
  }
  std::vector<VertexAttribute> attributes;
  // Matching serves purely as a check here: the attributes it produces are discarded, and the
  // layout keeps only the normalized elements.
  if (FAILED(hr = MatchInputLayout(normal, mod->inputs, &attributes, &why))) return hr;
  auto* layout = new InputLayoutImpl();
  // Slots 0 and 2 give a count of 3, gaps included; no elements give 0. This must precede the
  // move, which empties `normal`.
  for (const LayoutElement& e : normal) layout->slotCount = std::max(layout->slotCount, e.slot + 1);
  layout->elements = std::move(normal);
  *out = layout;
  return S_OK;
}

}  // namespace gpu::vk
