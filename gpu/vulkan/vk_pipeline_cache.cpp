// Graphics pipeline construction from the D3D-style state, and the cache around it.
#include "gpu/vulkan/vk_pipeline_cache.h"

#include <cstring>

#include "gpu/vulkan/vk_inline_lane.h"

namespace gpu::vk {

// Turns a GraphicsState into Vulkan pipelines and keeps each result, so a combination seen before
// costs only a lookup. MakeKey reduces the state to ids and formats; Get looks the key up and on a
// miss has Build check the state, fetch a pipeline layout and call Create for the main lane.
// BuildInline can later add a second pipeline to the same entry, made by the same Create on the
// inline lane's device. Failed builds are stored too, with their status. Keys are compared and
// hashed as raw bytes, so each byte must be defined.
bool PipelineKey::operator==(const PipelineKey& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }

size_t PipelineKeyHash::operator()(const PipelineKey& k) const {
  // FNV-1a over the key's bytes; the key has no padding (all 64- then 32-bit fields).
  const auto* p = reinterpret_cast<const unsigned char*>(&k);
  uint64_t h = 1469598103934665603ull;
  // FNV-1a does the xor before the multiplication, and relies on unsigned 64-bit arithmetic
  // wrapping on overflow.
  for (size_t i = 0; i < sizeof(k); ++i) h = (h ^ p[i]) * 1099511628211ull;
  return static_cast<size_t>(h);
}
// Padding bytes have no set value, so two equal states could compare unequal and be built twice. A
// new field must be added to this sum; an odd number of 32-bit fields would leave four bytes at
// the end and fail the check.
static_assert(sizeof(PipelineKey) == 7 * 8 + (4 + kRenderTargetSlots) * 4, "PipelineKey must have no padding");

// An id of 0 stands for an object that is not set. Whatever Create bakes into a pipeline has to be
// represented here, or two different states would share one pipeline; dynamic state stays out.
PipelineKey MakeKey(const GraphicsState& s) {
  PipelineKey k;
  k.vs = s.vs ? s.vs->GetId() : 0;
  k.gs = s.gs ? s.gs->GetId() : 0;
  k.ps = s.ps ? s.ps->GetId() : 0;
  k.layout = s.layout ? s.layout->GetId() : 0;
  k.rasterizer = s.rasterizer ? s.rasterizer->GetId() : 0;
  k.depthStencil = s.depthStencil ? s.depthStencil->GetId() : 0;
  k.blend = s.blend ? s.blend->GetId() : 0;
  k.topology = s.topology;
  k.numTargets = s.numTargets;
  // Slots from numTargets on keep the value PipelineKey starts with. The comparison covers the
  // whole array, so that value has to be the same in each key.
  for (uint32_t i = 0; i < s.numTargets; ++i) k.targets[i] = static_cast<uint32_t>(s.targets[i]);
  k.depth = static_cast<uint32_t>(s.depth);
  return k;
}

PipelineCache::PipelineCache(DeviceImpl* device) : m_device(device) {
  VkPipelineCacheCreateInfo ci{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
  // The Vulkan cache object belongs to the main device, so Create uses it for main-lane pipelines
  // only.
  vkCreatePipelineCache(device->vkDevice(), &ci, nullptr, &m_cache);
  m_map.reserve(512);
}

// Each pipeline is destroyed on the device that made it, so the main device and the inline lane
// must still exist here. The layouts in the entries are not destroyed, as they come from the
// device.
PipelineCache::~PipelineCache() {
  for (auto& [key, p] : m_map) {
    if (p.pipeline) vkDestroyPipeline(m_device->vkDevice(), p.pipeline, nullptr);
    if (p.inlinePipeline) vkDestroyPipeline(m_device->inlineLane()->vkDevice(), p.inlinePipeline, nullptr);
  }
  if (m_cache) vkDestroyPipelineCache(m_device->vkDevice(), m_cache, nullptr);
}

// `key` must be MakeKey(state): the lookup uses only the key and Build only the state. `*created`
// says that a build was attempted, not that it worked, so check the entry's status.
CachedPipeline& PipelineCache::Get(const PipelineKey& key, const GraphicsState& state, bool* created) {
  auto it = m_map.find(key);
  if (it != m_map.end()) {
    *created = false;
    return it->second;
  }
  *created = true;
  // A failed result is stored like a good one, so repeating a bad draw does not repeat the build.
  return m_map.emplace(key, Build(state)).first->second;
}

// Adds the inline lane's pipeline to an entry whose main pipeline exists, and returns whether it
// is ready. It is tried once per entry: after a failure later calls return false at once.
bool PipelineCache::BuildInline(CachedPipeline* p, const GraphicsState& s) {
  if (p->inlinePipeline) return true;
  InlineLane* lane = m_device->inlineLane();
  if (p->inlineFailed || !lane || !p->pipeline) return false;
  // Set before the work so that each early return below leaves the entry marked as failed.
  p->inlineFailed = true;  // until it is built
  // Create reads the shader modules through ModuleOn(lane), so the lane's handles must exist
  // before it runs.
  for (ShaderCore* c : {s.vs ? &s.vs->core : nullptr, s.gs ? &s.gs->core : nullptr, s.ps ? &s.ps->core : nullptr})
    if (c && !lane->Twin(c)) return false;
  // The order matters: `||` evaluates inlineLayout only after Twin has succeeded in making it.
  if (!lane->Twin(p->layout) || FAILED(Create(s, kInlineLane, p->layout->inlineLayout, &p->inlinePipeline)))
    return false;
  p->inlineFailed = false;
  return true;
}

namespace {

// Serves the colour and the alpha equation, because in the alpha equation Vulkan takes the alpha
// component of a colour factor. The constant factors read the blend constants, which are dynamic
// state.
VkBlendFactor ToFactor(BLEND b) {
  switch (b) {
    case BLEND_ZERO: return VK_BLEND_FACTOR_ZERO;
    case BLEND_ONE: return VK_BLEND_FACTOR_ONE;
    case BLEND_SRC_COLOR: return VK_BLEND_FACTOR_SRC_COLOR;
    case BLEND_INV_SRC_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BLEND_SRC_ALPHA: return VK_BLEND_FACTOR_SRC_ALPHA;
    case BLEND_INV_SRC_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BLEND_DEST_ALPHA: return VK_BLEND_FACTOR_DST_ALPHA;
    case BLEND_INV_DEST_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case BLEND_DEST_COLOR: return VK_BLEND_FACTOR_DST_COLOR;
    case BLEND_INV_DEST_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BLEND_SRC_ALPHA_SAT: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case BLEND_BLEND_FACTOR: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case BLEND_INV_BLEND_FACTOR: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
  }
  return VK_BLEND_FACTOR_ONE;
}

// D3D and Vulkan list comparison functions, stencil and blend operations in the same
// order, D3D starting at 1.
template <class T, class E>
T Shifted(E e) {
  // For example, D3D's LESS is 2 and becomes 1, which is VK_COMPARE_OP_LESS. An input of 0 would
  // wrap to 4294967295, so descriptors must hold real enum values.
  return static_cast<T>(static_cast<uint32_t>(e) - 1);
}

// D3D has one pair of masks for both faces while Vulkan has one per face, so front and back get
// the same masks. The reference value is dynamic and not set here.
VkStencilOpState ToStencil(const DepthStencilOpDesc& d, const DepthStencilDesc& ds) {
  VkStencilOpState s{};
  s.failOp = Shifted<VkStencilOp>(d.StencilFailOp);
  s.depthFailOp = Shifted<VkStencilOp>(d.StencilDepthFailOp);
  s.passOp = Shifted<VkStencilOp>(d.StencilPassOp);
  s.compareOp = Shifted<VkCompareOp>(d.StencilFunc);
  s.compareMask = ds.StencilReadMask;
  s.writeMask = ds.StencilWriteMask;
  return s;
}

VkPrimitiveTopology ToTopology(PRIMITIVE_TOPOLOGY t) {
  switch (t) {
    case PRIMITIVE_TOPOLOGY_POINTLIST: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case PRIMITIVE_TOPOLOGY_LINELIST: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case PRIMITIVE_TOPOLOGY_LINESTRIP: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case PRIMITIVE_TOPOLOGY_TRIANGLESTRIP: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    // PRIMITIVE_TOPOLOGY_UNDEFINED does not get this far: Build rejects it, and BuildInline needs
    // a pipeline that Build made.
    default: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  }
}

}  // namespace

// Reports failure through `status`, with `pipeline` left unset, so Get can store the outcome
// either way.
CachedPipeline PipelineCache::Build(const GraphicsState& s) {
  CachedPipeline result;
  if (!s.vs || s.topology == PRIMITIVE_TOPOLOGY_UNDEFINED) {
    result.status = E_INVALIDARG;
    return result;
  }
  const spirv::GeometryInput input = s.gs ? s.gs->core.reflection.geometryInput : spirv::GeometryInput::None;
  if (input != spirv::GeometryInput::None) {
    // Vulkan requires the draw's primitive to be the geometry stage's input; D3D
    // rejects the draw as well.
    const bool points = s.topology == PRIMITIVE_TOPOLOGY_POINTLIST;
    // Lists and strips count alike. A geometry shader that takes lines accepts LINELIST and
    // LINESTRIP, but with a triangle list `need` is Triangles and the state is refused.
    const bool lines = s.topology == PRIMITIVE_TOPOLOGY_LINELIST || s.topology == PRIMITIVE_TOPOLOGY_LINESTRIP;
    const spirv::GeometryInput need = points  ? spirv::GeometryInput::Points
                                      : lines ? spirv::GeometryInput::Lines
                                              : spirv::GeometryInput::Triangles;
    if (need != input) {
      result.status = E_INVALIDARG;
      return result;
    }
  }
  // Fixed order vertex, geometry, fragment, with null for an absent stage.
  const spirv::Module* mods[3] = {&s.vs->core.reflection, s.gs ? &s.gs->core.reflection : nullptr,
                                  s.ps ? &s.ps->core.reflection : nullptr};
  HRESULT hr = S_OK;
  // The const is cast away because BuildInline later hands this layout to the lane, which fills in
  // its inlineLayout.
  result.layout = const_cast<PipelineLayout*>(m_device->GetPipelineLayout(mods, 3, &hr));
  if (!result.layout) {
    result.status = hr;
    return result;
  }

  result.status = Create(s, kMainLane, result.layout->layout, &result.pipeline);
  return result;
}

// Builds the same pipeline for either lane; only the shader modules, the layout and the device
// differ. The vertex shader and the rasterizer, depth-stencil and blend objects are dereferenced
// without a test, so the state must hold them.
HRESULT PipelineCache::Create(const GraphicsState& s, uint32_t lane, VkPipelineLayout layout, VkPipeline* out) {
  VkPipelineShaderStageCreateInfo stages[3];
  uint32_t stageCount = 0;
  auto addStage = [&](VkShaderStageFlagBits bit, const ShaderCore& c) {
    VkPipelineShaderStageCreateInfo& st = stages[stageCount++];
    st = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    st.stage = bit;
    st.module = c.ModuleOn(lane);
    // Points into the reflection's own string, so the shader must stay alive until the pipeline is
    // created.
    st.pName = c.reflection.entryPoint.c_str();
  };
  addStage(VK_SHADER_STAGE_VERTEX_BIT, s.vs->core);
  if (s.gs) addStage(VK_SHADER_STAGE_GEOMETRY_BIT, s.gs->core);
  if (s.ps) addStage(VK_SHADER_STAGE_FRAGMENT_BIT, s.ps->core);

  // Vertex input: the layout's elements matched to this vertex shader's locations.
  std::vector<VkVertexInputAttributeDescription> attrs;
  std::vector<VkVertexInputBindingDescription> bindings;
  // A vertex shader without inputs, such as one that derives positions from the vertex index,
  // needs no input layout and gets empty vertex state.
  if (!s.vs->core.reflection.inputs.empty()) {
    if (!s.layout) return E_INVALIDARG;
    std::vector<VertexAttribute> matched;
    std::string why;
    const HRESULT hr = MatchInputLayout(s.layout->elements, s.vs->core.reflection.inputs, &matched, &why);
    if (FAILED(hr)) return hr;
    for (const VertexAttribute& a : matched) {
      attrs.push_back({a.location, a.slot, ToVkFormat(a.format, VK_FORMAT_UNDEFINED), a.offset});
      bool have = false;
      // Several attributes may share a slot, but Vulkan wants each binding described once: slots
      // 0, 0, 1 give three attributes and two bindings.
      for (const auto& b : bindings) have |= b.binding == a.slot;
      if (have) continue;
      bool perInstance = false;
      // Vulkan sets the input rate per binding, so the first layout element in the slot decides
      // for the whole slot.
      for (const LayoutElement& e : s.layout->elements)
        if (e.slot == a.slot) {
          perInstance = e.perInstance;
          break;
        }
      // The stride comes from IASetVertexBuffers at draw time (dynamic state).
      bindings.push_back({a.slot, 0, perInstance ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX});
    }
  }
  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vi.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings.size());
  vi.pVertexBindingDescriptions = bindings.data();
  vi.vertexAttributeDescriptionCount = static_cast<uint32_t>(attrs.size());
  vi.pVertexAttributeDescriptions = attrs.data();

  VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  ia.topology = ToTopology(s.topology);

  VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // Only the counts are fixed here; the rectangles are dynamic state, so their pointers may stay
  // null.
  vp.viewportCount = 1;
  vp.scissorCount = 1;

  const RasterizerDesc& r = s.rasterizer->GetDesc();
  VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.polygonMode = r.FillMode == FILL_WIREFRAME ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
  rs.cullMode = r.CullMode == CULL_BACK ? VK_CULL_MODE_BACK_BIT
                : r.CullMode == CULL_FRONT ? VK_CULL_MODE_FRONT_BIT
                                           : VK_CULL_MODE_NONE;
  // The flipped viewport keeps screen-space winding as D3D sees it, so D3D's clockwise
  // front faces stay clockwise here.
  rs.frontFace = r.FrontCounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
  // Vulkan's clamp is the opposite of D3D's clip flag. It needs a device feature; without that,
  // clipping stays on even if the state turns it off.
  rs.depthClampEnable = !r.DepthClipEnable && m_device->caps().depthClamp;
  // Either term alone is enough: DepthBias 0 with a slope factor of 1.5 still enables the bias.
  rs.depthBiasEnable = r.DepthBias != 0 || r.SlopeScaledDepthBias != 0.0f;
  rs.depthBiasConstantFactor = static_cast<float>(r.DepthBias);
  rs.depthBiasClamp = r.DepthBiasClamp;
  rs.depthBiasSlopeFactor = r.SlopeScaledDepthBias;
  rs.lineWidth = 1.0f;

  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

  const DepthStencilDesc& d = s.depthStencil->GetDesc();
  VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  // Without a depth target the struct stays zeroed, so depth and stencil tests are off whatever
  // the state object says.
  if (s.depth != VK_FORMAT_UNDEFINED) {
    ds.depthTestEnable = d.DepthEnable;
    ds.depthWriteEnable = d.DepthEnable && d.DepthWriteMask == DEPTH_WRITE_MASK_ALL;
    ds.depthCompareOp = Shifted<VkCompareOp>(d.DepthFunc);
    // A format without stencil bits ignores StencilEnable.
    if (HasStencil(s.depth) && d.StencilEnable) {
      ds.stencilTestEnable = VK_TRUE;
      ds.front = ToStencil(d.FrontFace, d);
      ds.back = ToStencil(d.BackFace, d);
    }
  }

  const BlendDesc& b = s.blend->GetDesc();
  VkPipelineColorBlendAttachmentState att[kRenderTargetSlots]{};
  for (uint32_t i = 0; i < s.numTargets; ++i) {
    // Without independent blending, target 0's description applies to each target.
    const RenderTargetBlendDesc& t = b.RenderTarget[b.IndependentBlendEnable ? i : 0];
    att[i].blendEnable = t.BlendEnable;
    att[i].srcColorBlendFactor = ToFactor(t.SrcBlend);
    att[i].dstColorBlendFactor = ToFactor(t.DestBlend);
    att[i].colorBlendOp = Shifted<VkBlendOp>(t.BlendOp);
    att[i].srcAlphaBlendFactor = ToFactor(t.SrcBlendAlpha);
    att[i].dstAlphaBlendFactor = ToFactor(t.DestBlendAlpha);
    att[i].alphaBlendOp = Shifted<VkBlendOp>(t.BlendOpAlpha);
    // The low four bits mean red, green, blue and alpha in both APIs, so they carry over directly.
    att[i].colorWriteMask = t.RenderTargetWriteMask & 0xF;
  }
  VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cb.attachmentCount = s.numTargets;
  cb.pAttachments = att;

  // These are set while recording and must be set before a draw. Being absent from the key, a new
  // viewport or stencil reference does not cause another pipeline.
  const VkDynamicState dyn[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR, VK_DYNAMIC_STATE_STENCIL_REFERENCE,
                                VK_DYNAMIC_STATE_BLEND_CONSTANTS, VK_DYNAMIC_STATE_VERTEX_INPUT_BINDING_STRIDE};
  VkPipelineDynamicStateCreateInfo dy{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dy.dynamicStateCount = sizeof(dyn) / sizeof(dyn[0]);
  dy.pDynamicStates = dyn;

  // Dynamic rendering uses these formats in place of a render pass, so they must match the
  // attachments bound when the pipeline is used.
  VkPipelineRenderingCreateInfo ri{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  ri.colorAttachmentCount = s.numTargets;
  ri.pColorAttachmentFormats = s.targets;
  ri.depthAttachmentFormat = s.depth;
  // A combined format has to be named for stencil as well as for depth.
  ri.stencilAttachmentFormat = HasStencil(s.depth) ? s.depth : VK_FORMAT_UNDEFINED;

  VkGraphicsPipelineCreateInfo ci{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  ci.pNext = &ri;
  ci.stageCount = stageCount;
  ci.pStages = stages;
  ci.pVertexInputState = &vi;
  ci.pInputAssemblyState = &ia;
  ci.pViewportState = &vp;
  ci.pRasterizationState = &rs;
  ci.pMultisampleState = &ms;
  ci.pDepthStencilState = &ds;
  ci.pColorBlendState = &cb;
  ci.pDynamicState = &dy;
  ci.layout = layout;
  // The main device's m_cache cannot be used with another device, so the lane passes no cache.
  if (lane != kMainLane)
    return ToHResult(vkCreateGraphicsPipelines(m_device->inlineLane()->vkDevice(), VK_NULL_HANDLE, 1, &ci, nullptr, out));
  return m_device->Check(vkCreateGraphicsPipelines(m_device->vkDevice(), m_cache, 1, &ci, nullptr, out));
}

}  // namespace gpu::vk
