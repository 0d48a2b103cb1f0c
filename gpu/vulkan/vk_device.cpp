// Logical device, memory, one-shot uploads, deferred destruction, pipeline layouts.
#include "gpu/vulkan/vk_device.h"

#include <algorithm>
#include <cstring>

#include "gpu/vulkan/vk_context.h"
#include "gpu/vulkan/vk_inline_lane.h"
#include "gpu/vulkan/vk_pipeline_cache.h"

namespace gpu::vk {

DeviceImpl::DeviceImpl() = default;

// Runs the steps in dependency order and stops at the first failure, returning its HRESULT.
// Objects made before the failure stay in members, and the destructor tears them down, testing
// m_device first because the early steps can fail before there is one.
HRESULT DeviceImpl::Init(const DeviceCreateInfo& info) {
  m_onMessage = info.OnValidationMessage;
  HRESULT hr = CreateInstance(info);
  if (FAILED(hr)) return hr;
  hr = PickPhysicalDevice();
  if (FAILED(hr)) return hr;
  // Before this device starts the driver's threads: the lane's instance may still be made.
  ThreadlessInstance* threadless = nullptr;
  if (InlineLane::Wanted(m_physical)) {
    threadless = ThreadlessInstance::Get(m_validating);
    // A request at this point: CreateLogicalDeviceOn reads the flag and clears it again if the
    // driver has no timeline semaphores, so code below must test the value that comes back.
    m_caps.hostMemory = true;
  }
  hr = CreateLogicalDevice();
  if (FAILED(hr)) return hr;
  m_memory.Init(m_device, m_memProps);
  // Before anything is made: every texture and buffer must be in memory both lanes share.
  if (m_caps.hostMemory) m_inline = InlineLane::Create(this, threadless);
  // Without a lane m_inline stays null, and that pointer is what later code tests.
  // CreateStorageBuffer, for example, then falls back to ordinary device memory.
  if (m_inline) m_memory.SetLane(m_inline->vkDevice());

  VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pci.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT | VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
  pci.queueFamilyIndex = m_queueFamily;
  if ((hr = Check(vkCreateCommandPool(m_device, &pci, nullptr, &m_oneShotPool))) < 0) return hr;
  VkFenceCreateInfo fci{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  // Created unsignalled, which a submit requires. EndOneShot resets it after each wait, so the one
  // fence serves every upload in turn.
  if ((hr = Check(vkCreateFence(m_device, &fci, nullptr, &m_oneShotFence))) < 0) return hr;

  m_pipelines = std::make_unique<PipelineCache>(this);
  m_context = std::make_unique<ContextImpl>(this);
  if (FAILED(hr = m_context->Init())) return hr;

  // The defaults that a null state or an empty sampler slot stands for, as in D3D11.
  RasterizerState* rs = nullptr;
  DepthStencilState* dss = nullptr;
  BlendState* bs = nullptr;
  SamplerState* ss = nullptr;
  // The reference that each Create call hands out is kept in the matching m_default member until
  // FinalRelease drops it. An application asking for the same rasterizer, depth-stencil or blend
  // description gets this very object back through FindOrAdd.
  if (FAILED(hr = CreateRasterizerState(RasterizerDesc{}, &rs))) return hr;
  m_defaultRS = Impl<RasterizerImpl>(rs);
  if (FAILED(hr = CreateDepthStencilState(DepthStencilDesc{}, &dss))) return hr;
  m_defaultDSS = Impl<DepthStencilImpl>(dss);
  if (FAILED(hr = CreateBlendState(BlendDesc{}, &bs))) return hr;
  m_defaultBS = Impl<BlendImpl>(bs);
  if (FAILED(hr = CreateSamplerState(SamplerDesc{}, &ss))) return hr;
  m_defaultSampler = Impl<SamplerImpl>(ss);
  // Empty texture slots read these rather than null descriptors, which not every
  // driver handles in every shader.
  for (bool cube : {false, true}) {
    Texture2DDesc td;
    td.Width = td.Height = 2;
    td.ArraySize = cube ? 6 : 1;
    td.MiscFlags = cube ? uint32_t{RESOURCE_MISC_TEXTURECUBE} : 0u;
    const uint32_t zero[4] = {};
    // A row pitch of 8 bytes over two rows covers exactly the 16 bytes of zero. All six entries
    // can point at the same block because the data is just read; the 2D texture has one layer and
    // so needs the first entry alone.
    const SubresourceData init[6] = {{zero, 8, 0}, {zero, 8, 0}, {zero, 8, 0},
                                     {zero, 8, 0}, {zero, 8, 0}, {zero, 8, 0}};
    Texture2D* tex = nullptr;
    if (FAILED(hr = CreateTexture2D(td, init, &tex))) return hr;
    ShaderResourceView* view = nullptr;
    hr = CreateShaderResourceView(tex, nullptr, &view);
    // Dropped before hr is tested, so that the failure path gives up our texture reference too.
    tex->Release();
    if (FAILED(hr)) return hr;
    (cube ? m_emptyCube : m_empty2D) = Impl<SRVImpl>(view);
  }
  m_context->ClearState();
  return S_OK;
}

// Works on plain handles rather than on DeviceImpl, and uses caps in both directions: swapchain
// and hostMemory come in as requests, while limits, optional features, the depth format and the
// loaded entry points go out. Caps may be partly filled when an error is returned.
HRESULT CreateLogicalDeviceOn(VkPhysicalDevice physical, uint32_t queueFamily, DeviceCaps* caps, VkDevice* device,
                              VkQueue* queue) {
  VkPhysicalDeviceProperties2 props2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
  VkPhysicalDevicePushDescriptorPropertiesKHR push{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PUSH_DESCRIPTOR_PROPERTIES_KHR};
  props2.pNext = &push;
  vkGetPhysicalDeviceProperties2(physical, &props2);
  const VkPhysicalDeviceLimits& lim = props2.properties.limits;
  caps->maxPushDescriptors = push.maxPushDescriptors;
  // The larger of the device's limit and 16 is used: a limit of 4 becomes 16, a limit of 256 stays
  // 256. Vulkan alignments are powers of two, so the result is still a multiple of what the device
  // asked for.
  caps->uniformAlign = std::max<VkDeviceSize>(lim.minUniformBufferOffsetAlignment, 16);
  caps->storageAlign = std::max<VkDeviceSize>(lim.minStorageBufferOffsetAlignment, 16);

  VkPhysicalDeviceFeatures supported;
  vkGetPhysicalDeviceFeatures(physical, &supported);
  caps->fillModeNonSolid = supported.fillModeNonSolid;
  caps->depthClamp = supported.depthClamp;
  caps->samplerAnisotropy = supported.samplerAnisotropy;

  // D24S8 where it can be both a depth target and sampled, else the 32-bit float depth
  // with stencil that every device has.
  VkFormatProperties fp;
  vkGetPhysicalDeviceFormatProperties(physical, VK_FORMAT_D24_UNORM_S8_UINT, &fp);
  const VkFormatFeatureFlags need = VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT |
                                    VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT |
                                    VK_FORMAT_FEATURE_TRANSFER_SRC_BIT | VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
  // All four feature bits must be present. A device that can render to D24S8 but cannot sample it
  // gives a masked value different from need and takes the 32-bit format.
  caps->depthFormat = (fp.optimalTilingFeatures & need) == need ? VK_FORMAT_D24_UNORM_S8_UINT
                                                                 : VK_FORMAT_D32_SFLOAT_S8_UINT;

  const float priority = 1.0f;
  VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  qci.queueFamilyIndex = queueFamily;
  qci.queueCount = 1;
  qci.pQueuePriorities = &priority;

  // A 1.2 driver gets what 1.3 took in through the extensions that brought it.
  const AdapterVerdict verdict = CheckAdapter(DescribeDevice(physical));
  // Tested before anything is created, so an unsuitable adapter leaves *device untouched.
  if (!verdict.Suitable) return DXGI_ERROR_UNSUPPORTED;
  VkPhysicalDeviceRobustness2FeaturesEXT robust{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT};
  robust.nullDescriptor = VK_TRUE;
  // s12 receives what the driver supports and f12 holds what is switched on. They are kept apart
  // so that the 1.2 features found in the query are not all enabled along with the two wanted
  // here.
  VkPhysicalDeviceVulkan12Features s12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  VkPhysicalDeviceFeatures2 sf2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  sf2.pNext = &s12;
  vkGetPhysicalDeviceFeatures2(physical, &sf2);
  caps->mirrorClampToEdge = s12.samplerMirrorClampToEdge;
  VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  f12.samplerMirrorClampToEdge = s12.samplerMirrorClampToEdge;
  // The request survives only with timeline semaphores. The same result then decides the f12
  // feature bit and the external-memory extension below, so the three cannot disagree.
  caps->hostMemory = caps->hostMemory && s12.timelineSemaphore;
  f12.timelineSemaphore = caps->hostMemory;
  f12.pNext = &robust;
  VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  f13.dynamicRendering = VK_TRUE;
  f13.synchronization2 = VK_TRUE;
  VkPhysicalDeviceDynamicRenderingFeaturesKHR dynamic{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES_KHR};
  dynamic.dynamicRendering = VK_TRUE;
  VkPhysicalDeviceSynchronization2FeaturesKHR sync2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SYNCHRONIZATION_2_FEATURES_KHR};
  sync2.synchronization2 = VK_TRUE;
  VkPhysicalDeviceExtendedDynamicStateFeaturesEXT state{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_FEATURES_EXT};
  state.extendedDynamicState = VK_TRUE;
  // With core 1.3 the chain is f2, f13, f12, robust; otherwise it is f2, sync2, dynamic, state,
  // f12, robust. The two must not be mixed, since Vulkan forbids chaining the 1.3 struct together
  // with the separate structs for features it contains. Extended dynamic state needs no struct on
  // the first path because 1.3 has it without a feature bit.
  if (verdict.Core13) {
    f13.pNext = &f12;
  } else {
    sync2.pNext = &dynamic;
    dynamic.pNext = &state;
    state.pNext = &f12;
  }
  VkPhysicalDeviceFeatures2 f2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  // Demanded outright, like nullDescriptor, dynamic rendering and synchronization2: vkCreateDevice
  // fails on a device that lacks it. The features copied from supported are optional and are
  // simply left off where missing.
  f2.features.geometryShader = VK_TRUE;
  f2.features.robustBufferAccess = supported.robustBufferAccess;
  f2.features.fillModeNonSolid = supported.fillModeNonSolid;
  f2.features.depthClamp = supported.depthClamp;
  f2.features.samplerAnisotropy = supported.samplerAnisotropy;
  f2.features.independentBlend = supported.independentBlend;
  f2.pNext = verdict.Core13 ? static_cast<void*>(&f13) : static_cast<void*>(&sync2);

  std::vector<const char*> exts = {VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME, VK_EXT_ROBUSTNESS_2_EXTENSION_NAME};
  // These extensions go with the feature structs chained above for the same verdict. A struct
  // whose extension is not enabled, or an extension whose feature is not switched on, would leave
  // the commands unusable.
  if (!verdict.Core13) {
    exts.insert(exts.end(), {VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME, VK_KHR_SYNCHRONIZATION_2_EXTENSION_NAME,
                             VK_EXT_EXTENDED_DYNAMIC_STATE_EXTENSION_NAME});
  }
  if (caps->swapchain) exts.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  if (caps->hostMemory) exts.push_back(VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME);

  VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  // Features travel in this chain, so pEnabledFeatures has to stay null; Vulkan does not allow
  // both.
  dci.pNext = &f2;
  dci.queueCreateInfoCount = 1;
  dci.pQueueCreateInfos = &qci;
  dci.enabledExtensionCount = static_cast<uint32_t>(exts.size());
  dci.ppEnabledExtensionNames = exts.data();
  const VkResult r = vkCreateDevice(physical, &dci, nullptr, device);
  if (r != VK_SUCCESS) return ToHResult(r);
  vkGetDeviceQueue(*device, queueFamily, 0, queue);
  // If loading the entry points fails, *device already holds a live device. It is the caller's to
  // destroy, which for DeviceImpl happens in the destructor.
  return caps->vk13.Load(*device, verdict.Core13) ? S_OK : DXGI_ERROR_UNSUPPORTED;
}

HRESULT DeviceImpl::CreateLogicalDevice() {
  return CreateLogicalDeviceOn(m_physical, m_queueFamily, &m_caps, &m_device, &m_queue);
}

// The order matters. The GPU is drained first, then the context and the pipelines go, as their
// teardown may still queue garbage, and the garbage is collected after that. Layouts, memory and
// the lane follow, and the device goes last but for the instance, which must outlive it.
DeviceImpl::~DeviceImpl() {
  if (m_device) {
    vkDeviceWaitIdle(m_device);
    m_context.reset();
    m_pipelines.reset();
    // The largest serial makes every queued entry count as completed, whichever submission it was
    // waiting for.
    CollectGarbage(UINT64_MAX);
    for (auto& [key, pl] : m_layouts) {
      // The lane's twin is looked up through this layout object, so it goes while pl is still
      // alive and before m_inline is reset.
      if (m_inline) m_inline->DestroyTwin(pl.get());
      vkDestroyPipelineLayout(m_device, pl->layout, nullptr);
      vkDestroyDescriptorSetLayout(m_device, pl->setLayout, nullptr);
    }
    m_layouts.clear();
    m_memory.Destroy();  // host blocks go from both lanes
    m_inline.reset();
    if (m_oneShotFence) vkDestroyFence(m_device, m_oneShotFence, nullptr);
    if (m_oneShotPool) vkDestroyCommandPool(m_device, m_oneShotPool, nullptr);
    vkDestroyDevice(m_device, nullptr);
  }
  // Outside the test on m_device, so that an Init that failed between making the instance and
  // making the device still cleans up.
  DestroyVkInstance(m_instance, m_messenger);
}

void DeviceImpl::FinalRelease() {
  // The last public reference is gone: drop what the context binds and our defaults;
  // objects the caller still holds keep the Vulkan device alive until they go.
  m_publicGone = true;
  // Since m_publicGone is already set, a state object's destructor could otherwise take the count
  // to zero and delete the device in the middle of the loop. With one private reference left, held
  // by a default state, the count goes 1 to 2 here, back to 1 when that state is released, and to
  // 0 in the last line, which deletes the device.
  ++m_privateRefs;  // hold on while the releases below run
  if (m_context) m_context->Shutdown();
  for (Object** p : {reinterpret_cast<Object**>(&m_defaultRS), reinterpret_cast<Object**>(&m_defaultDSS),
                     reinterpret_cast<Object**>(&m_defaultBS), reinterpret_cast<Object**>(&m_defaultSampler),
                     reinterpret_cast<Object**>(&m_empty2D), reinterpret_cast<Object**>(&m_emptyCube)}) {
    if (*p) (*p)->Release();
    *p = nullptr;
  }
  ReleasePrivateRef();
}

// The device dies when two things hold: no public reference and no private one. While the
// application still holds the device, a count of zero does nothing. This call may delete the
// object, so a caller must not touch the device afterwards.
void DeviceImpl::ReleasePrivateRef() {
  if (m_privateRefs > 0) --m_privateRefs;
  if (m_privateRefs == 0 && m_publicGone) delete this;
}

// No reference is added: the device owns the context, and the pointer is good for as long as the
// device lives.
DeviceContext* DeviceImpl::GetImmediateContext() { return m_context.get(); }

// Device loss is sticky. Once any checked call has reported it, later results come back as
// DXGI_ERROR_DEVICE_REMOVED even if the call itself succeeded, so callers see one consistent
// error.
HRESULT DeviceImpl::Check(VkResult result) {
  if (result == VK_ERROR_DEVICE_LOST) m_lost = true;
  if (m_lost) return DXGI_ERROR_DEVICE_REMOVED;
  return ToHResult(result);
}

void DeviceImpl::WaitIdle() {
  // The context goes first, before the two devices are drained. Each pointer is tested because any
  // of them may be absent, the lane even on a fully working device.
  if (m_context) m_context->WaitAll();
  if (m_device) vkDeviceWaitIdle(m_device);
  if (m_inline) vkDeviceWaitIdle(m_inline->vkDevice());
}

// ---- memory ----

namespace {
// Returns the first type that has both flag sets, else the first that has the required ones, else
// -1. With bits 0b0110, types 1 and 2 are candidates: if both have the required flags and type 2
// alone has the preferred ones, type 1 is noted as the fallback and 2 is returned.
int FindMemoryType(const VkPhysicalDeviceMemoryProperties& props, uint32_t bits,
                   VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred) {
  int fallback = -1;
  for (uint32_t i = 0; i < props.memoryTypeCount; ++i) {
    if (!(bits & (1u << i))) continue;
    const VkMemoryPropertyFlags f = props.memoryTypes[i].propertyFlags;
    if ((f & required) != required) continue;
    if ((f & preferred) == preferred) return static_cast<int>(i);
    if (fallback < 0) fallback = static_cast<int>(i);
  }
  return fallback;
}
}  // namespace

HRESULT DeviceImpl::AllocateBufferMemory(VkBuffer buffer, bool hostVisible, Memory* out) {
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(m_device, buffer, &req);
  const VkMemoryPropertyFlags required =
      hostVisible ? VkMemoryPropertyFlags{VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT} : VkMemoryPropertyFlags{0};
  // For host-visible memory the preference equals the requirement, so the first type that fits
  // wins. Otherwise nothing is required, and device-local memory is merely preferred, so a buffer
  // still gets memory where no such type fits.
  const VkMemoryPropertyFlags preferred =
      hostVisible ? required : VkMemoryPropertyFlags{VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT};
  const int type = FindMemoryType(m_memProps, req.memoryTypeBits, required, preferred);
  if (type < 0) return E_OUTOFMEMORY;
  HRESULT hr = m_memory.Allocate(req, static_cast<uint32_t>(type), MemoryAllocator::Kind::Linear, hostVisible, out);
  if (FAILED(hr)) return hr;
  // Bound at an offset because an allocation can be a part of a larger block. If binding fails,
  // the range goes back to the allocator and *out is emptied, so that nobody frees it a second
  // time.
  if (FAILED(hr = Check(vkBindBufferMemory(m_device, buffer, out->memory, out->offset)))) {
    m_memory.Free(*out);
    *out = {};
  }
  return hr;
}

HRESULT DeviceImpl::AllocateImageMemory(VkImage image, Memory* out, bool shared) {
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(m_device, image, &req);
  // This result stands when no memory type fits the image, since the branch below then leaves hr
  // alone.
  HRESULT hr = E_OUTOFMEMORY;
  if (shared) {
    // Shared images come from host memory that the inline lane can reach as well. No memory type
    // is picked here; the allocator is given the requirements alone.
    hr = m_memory.AllocateHost(req, MemoryAllocator::Kind::Optimal, out);
  } else {
    const int type = FindMemoryType(m_memProps, req.memoryTypeBits, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (type >= 0) hr = m_memory.Allocate(req, static_cast<uint32_t>(type), MemoryAllocator::Kind::Optimal, false, out);
  }
  if (FAILED(hr)) return hr;
  if (FAILED(hr = Check(vkBindImageMemory(m_device, image, out->memory, out->offset)))) {
    m_memory.Free(*out);
    *out = {};
  }
  return hr;
}

// Destroys at once instead of going through the garbage queue, so the GPU must already have
// finished with the buffer. DeferDestroy and DeferFree are the way for anything that recorded
// commands may still use.
void DeviceImpl::DestroyRawBuffer(VkBuffer buffer, const Memory& memory) {
  vkDestroyBuffer(m_device, buffer, nullptr);
  m_memory.Free(memory);
}

HRESULT DeviceImpl::CreateStorageBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer* buffer,
                                        Memory* memory) {
  if (!m_inline) return CreateRawBuffer(size, usage, false, buffer, memory);
  VkExternalMemoryBufferCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO};
  // Memory imported from a host allocation may be bound only to a buffer created with that handle
  // type, so it has to be declared here, before the memory exists.
  external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
  VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  bci.pNext = &external;
  bci.size = size;
  bci.usage = usage;
  HRESULT hr = Check(vkCreateBuffer(m_device, &bci, nullptr, buffer));
  if (FAILED(hr)) return hr;
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(m_device, *buffer, &req);
  hr = m_memory.AllocateHost(req, MemoryAllocator::Kind::Linear, memory);
  if (SUCCEEDED(hr) && FAILED(hr = Check(vkBindBufferMemory(m_device, *buffer, memory->memory, memory->offset)))) {
    m_memory.Free(*memory);
    *memory = {};
  }
  return hr;
}

HRESULT DeviceImpl::CreateRawBuffer(VkDeviceSize size, VkBufferUsageFlags usage, bool hostVisible,
                                    VkBuffer* buffer, Memory* memory) {
  VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  bci.size = size;
  bci.usage = usage;
  HRESULT hr = Check(vkCreateBuffer(m_device, &bci, nullptr, buffer));
  if (FAILED(hr)) return hr;
  hr = AllocateBufferMemory(*buffer, hostVisible, memory);
  // Undoes the creation, so the caller gets either a buffer with memory bound to it or a null
  // handle.
  if (FAILED(hr)) {
    vkDestroyBuffer(m_device, *buffer, nullptr);
    *buffer = VK_NULL_HANDLE;
  }
  return hr;
}

// ---- one-shot submissions ----

HRESULT DeviceImpl::BeginOneShot(VkCommandBuffer* cmd) {
  if (m_lost) return DXGI_ERROR_DEVICE_REMOVED;
  VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  ai.commandPool = m_oneShotPool;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  HRESULT hr = Check(vkAllocateCommandBuffers(m_device, &ai, cmd));
  if (FAILED(hr)) return hr;
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  return Check(vkBeginCommandBuffer(*cmd, &bi));
}

// Submits the commands and blocks until the GPU has run them, so staging memory can be released as
// soon as this returns. The pool and the fence are shared, so one upload must be finished before
// another is submitted.
HRESULT DeviceImpl::EndOneShot(VkCommandBuffer cmd) {
  // Whatever the upload wrote is made visible to all later work on the queue.
  VkMemoryBarrier2 mb{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
  mb.srcStageMask = kEveryStage;
  mb.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  mb.dstStageMask = kEveryStage;
  mb.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
  VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  dep.memoryBarrierCount = 1;
  dep.pMemoryBarriers = &mb;
  vk13().CmdPipelineBarrier2(cmd, &dep);
  HRESULT hr = Check(vkEndCommandBuffer(cmd));
  // If recording failed there is nothing to submit, but the command buffer is still freed below.
  // The fence is waited on and reset only after a successful submit; waiting on one that was never
  // submitted would not end.
  if (SUCCEEDED(hr)) {
    VkCommandBufferSubmitInfo cbi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
    cbi.commandBuffer = cmd;
    VkSubmitInfo2 si{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    si.commandBufferInfoCount = 1;
    si.pCommandBufferInfos = &cbi;
    hr = Check(vk13().QueueSubmit2(m_queue, 1, &si, m_oneShotFence));
    if (SUCCEEDED(hr)) {
      hr = Check(vkWaitForFences(m_device, 1, &m_oneShotFence, VK_TRUE, UINT64_MAX));
      vkResetFences(m_device, 1, &m_oneShotFence);
    }
  }
  // Allowed here because the wait above has ended, so the buffer is no longer pending on the
  // queue.
  vkFreeCommandBuffers(m_device, m_oneShotPool, 1, &cmd);
  return hr;
}

// ---- deferred destruction ----

void DeviceImpl::DeferDestroy(VkObjectType type, uint64_t handle, uint32_t lane) {
  if (!handle) return;
  // The serial being recorded now is the last one that can refer to the object. With no context,
  // early in Init or during destruction, nothing is being recorded, and serial 0 lets the next
  // collection take the entry.
  const uint64_t serial = m_context ? m_context->recordSerial() : 0;
  m_garbage.push_back({serial, type, handle, lane});
}

void DeviceImpl::DeferFree(const Memory& memory) {
  // An empty Memory has no block and owns nothing, so objects whose allocation failed can be
  // passed in without a test.
  if (!memory.block) return;
  const uint64_t serial = m_context ? m_context->recordSerial() : 0;
  m_memoryGarbage.push_back({serial, memory});
}

// Destroys what was queued at or before completedSerial and packs the rest to the front in its old
// order. With serials 5, 7, 6 and 5 completed, the first is destroyed and 7 and 6 move to slots 0
// and 1. As kept never passes i, no entry is overwritten before it is read.
void DeviceImpl::CollectGarbage(uint64_t completedSerial) {
  size_t kept = 0;
  for (size_t i = 0; i < m_garbage.size(); ++i) {
    const Garbage& g = m_garbage[i];
    if (g.serial > completedSerial) {
      m_garbage[kept++] = g;
      continue;
    }
    // Handles from the other lane belong to a different VkDevice and must not reach the destroy
    // calls below, which use m_device.
    if (g.lane != kMainLane) {
      if (m_inline) m_inline->Destroy(g.type, g.handle);
      continue;
    }
    switch (g.type) {
      case VK_OBJECT_TYPE_BUFFER: vkDestroyBuffer(m_device, reinterpret_cast<VkBuffer>(g.handle), nullptr); break;
      case VK_OBJECT_TYPE_IMAGE: vkDestroyImage(m_device, reinterpret_cast<VkImage>(g.handle), nullptr); break;
      case VK_OBJECT_TYPE_IMAGE_VIEW:
        vkDestroyImageView(m_device, reinterpret_cast<VkImageView>(g.handle), nullptr);
        break;
      case VK_OBJECT_TYPE_SAMPLER: vkDestroySampler(m_device, reinterpret_cast<VkSampler>(g.handle), nullptr); break;
      case VK_OBJECT_TYPE_SHADER_MODULE:
        vkDestroyShaderModule(m_device, reinterpret_cast<VkShaderModule>(g.handle), nullptr);
        break;
      case VK_OBJECT_TYPE_PIPELINE: vkDestroyPipeline(m_device, reinterpret_cast<VkPipeline>(g.handle), nullptr); break;
      case VK_OBJECT_TYPE_DEVICE_MEMORY:
        vkFreeMemory(m_device, reinterpret_cast<VkDeviceMemory>(g.handle), nullptr);
        break;
      case VK_OBJECT_TYPE_SWAPCHAIN_KHR:
        vkDestroySwapchainKHR(m_device, reinterpret_cast<VkSwapchainKHR>(g.handle), nullptr);
        break;
      case VK_OBJECT_TYPE_SEMAPHORE:
        vkDestroySemaphore(m_device, reinterpret_cast<VkSemaphore>(g.handle), nullptr);
        break;
      // A surface belongs to the instance, not the device. Vulkan wants its swapchain gone first,
      // and entries are handled in the order they were queued, so a swapchain has to be queued
      // before its surface.
      case VK_OBJECT_TYPE_SURFACE_KHR:
        vkDestroySurfaceKHR(m_instance, reinterpret_cast<VkSurfaceKHR>(g.handle), nullptr);
        break;
      // A type without a case is dropped from the list with no destroy call, so a new kind of
      // object passed to DeferDestroy needs a case of its own.
      default: break;
    }
  }
  m_garbage.resize(kept);
  // Memory is handled in a second pass, so buffers and images released under the same serial are
  // destroyed before the memory they are bound to is reused or freed.
  kept = 0;
  for (const MemoryGarbage& g : m_memoryGarbage) {
    if (g.serial > completedSerial) m_memoryGarbage[kept++] = g;
    else m_memory.Free(g.memory);
  }
  m_memoryGarbage.resize(kept);
}

// ---- pipeline layouts ----

HRESULT CreateLayoutObjects(VkDevice device, const std::vector<LayoutBinding>& bindings,
                            VkDescriptorSetLayout* setLayout, VkPipelineLayout* layout) {
  // Indexed by LayoutBinding::stage, so the order has to follow the SHADER_STAGE_ constants that
  // GetPipelineLayout assigns.
  static constexpr VkShaderStageFlags kStageBits[4] = {VK_SHADER_STAGE_VERTEX_BIT, VK_SHADER_STAGE_GEOMETRY_BIT,
                                                       VK_SHADER_STAGE_FRAGMENT_BIT, VK_SHADER_STAGE_COMPUTE_BIT};
  std::vector<VkDescriptorSetLayoutBinding> vkb;
  for (const LayoutBinding& b : bindings) {
    VkDescriptorSetLayoutBinding x{};
    x.binding = b.binding;
    x.descriptorType = b.type;
    x.descriptorCount = b.count;
    x.stageFlags = kStageBits[b.stage];
    vkb.push_back(x);
  }
  VkDescriptorSetLayoutCreateInfo sci{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  // Descriptors are pushed into the command buffer rather than allocated from a pool. This is why
  // GetPipelineLayout holds the total against maxPushDescriptors, and Vulkan allows one such set
  // in a pipeline layout.
  sci.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
  sci.bindingCount = static_cast<uint32_t>(vkb.size());
  sci.pBindings = vkb.data();
  VkResult r = vkCreateDescriptorSetLayout(device, &sci, nullptr, setLayout);
  if (r != VK_SUCCESS) return ToHResult(r);
  VkPipelineLayoutCreateInfo lci{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  lci.setLayoutCount = 1;
  lci.pSetLayouts = setLayout;
  if ((r = vkCreatePipelineLayout(device, &lci, nullptr, layout)) != VK_SUCCESS) {
    vkDestroyDescriptorSetLayout(device, *setLayout, nullptr);
    *setLayout = VK_NULL_HANDLE;
    return ToHResult(r);
  }
  return S_OK;
}

// Merges the bindings of all the stages into one sorted list, turns it into a text key and returns
// the cached layout for it, creating one on the first request. The result is owned by m_layouts
// and lives until the device is destroyed; each sits behind its own pointer, so adding others does
// not move it. On failure null is returned and *hr tells why.
const PipelineLayout* DeviceImpl::GetPipelineLayout(const spirv::Module* const* modules, uint32_t count,
                                                    HRESULT* hr) {
  *hr = S_OK;
  std::vector<LayoutBinding> bindings;
  for (uint32_t m = 0; m < count; ++m) {
    // Stages that are not in use may be passed as null entries.
    if (!modules[m]) continue;
    const spirv::Module& mod = *modules[m];
    const uint32_t stage = mod.stage == spirv::Stage::Vertex     ? SHADER_STAGE_VERTEX
                           : mod.stage == spirv::Stage::Geometry ? SHADER_STAGE_GEOMETRY
                           : mod.stage == spirv::Stage::Pixel    ? SHADER_STAGE_PIXEL
                                                                 : SHADER_STAGE_COMPUTE;
    for (const spirv::Binding& b : mod.bindings) {
      LayoutBinding lb;
      lb.binding = b.binding;
      lb.kind = b.kind;
      lb.dim = b.dim;
      lb.stage = stage;
      // The register within its class: binding kRegistersPerClass + 3 gives register 3.
      lb.reg = b.binding % spirv::kRegistersPerClass;
      lb.count = b.count == 0 ? 1 : b.count;
      switch (b.kind) {
        case spirv::BindingKind::UniformBuffer: lb.type = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER; break;
        case spirv::BindingKind::SampledImage: lb.type = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE; break;
        case spirv::BindingKind::Sampler: lb.type = VK_DESCRIPTOR_TYPE_SAMPLER; break;
        case spirv::BindingKind::StorageBufferReadOnly:
        case spirv::BindingKind::StorageBufferReadWrite: lb.type = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER; break;
        case spirv::BindingKind::StorageImage: lb.type = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE; break;
      }
      bindings.push_back(lb);
    }
  }
  // Sorting makes the key independent of the order in which modules and their bindings arrive, and
  // puts equal binding numbers next to each other for the duplicate test below.
  std::sort(bindings.begin(), bindings.end(),
            [](const LayoutBinding& a, const LayoutBinding& b) { return a.binding < b.binding; });

  // The image dimension is part of the key although Vulkan does not need it: lavapipe
  // (Mesa 22.3) crashes compiling a shader when one layout serves a binding as a cube
  // in one pipeline and as 2D in the next.
  std::string key;
  uint32_t total = 0;
  for (const LayoutBinding& b : bindings) {
    // Binding 3 of type 6, count 1, stage 0 and dimension 1 becomes "3:6:1:0:1;". The separators
    // keep neighbouring numbers apart, so two different lists cannot run together into one key.
    key += std::to_string(b.binding) + ":" + std::to_string(b.type) + ":" + std::to_string(b.count) + ":" +
           std::to_string(b.stage) + ":" + std::to_string(static_cast<uint32_t>(b.dim)) + ";";
    total += b.count;
  }
  // Arrays count by element: one binding with a count of 4 uses four of the push descriptors the
  // device allows.
  if (total > m_caps.maxPushDescriptors) {
    *hr = DXGI_ERROR_UNSUPPORTED;
    return nullptr;
  }
  auto it = m_layouts.find(key);
  if (it != m_layouts.end()) return it->second.get();

  // Coming after the lookup is enough, since a list with a duplicate is refused here and so is
  // never stored under its key.
  for (size_t i = 1; i < bindings.size(); ++i)
    if (bindings[i].binding == bindings[i - 1].binding) {
      *hr = E_INVALIDARG;  // two stages claiming one binding: outside the binding model
      return nullptr;
    }
  auto pl = std::make_unique<PipelineLayout>();
  // Nothing has been stored yet, so a failure leaves the cache as it was and a later call tries
  // again.
  if (FAILED(*hr = CreateLayoutObjects(m_device, bindings, &pl->setLayout, &pl->layout))) return nullptr;
  pl->bindings = std::move(bindings);
  pl->descriptorCount = total;
  // Taken before pl is moved into the map, which leaves pl null.
  const PipelineLayout* result = pl.get();
  m_layouts.emplace(std::move(key), std::move(pl));
  return result;
}

// ---- deduplicated state objects ----

namespace {
// Compared field by field, so padding bytes cannot make equal descriptions differ. A field added
// to a description must be added here too, or states that differ in it alone would share one
// object. A NaN in a float field equals nothing, so such a description gets a new object on every
// call.
bool Same(const RasterizerDesc& a, const RasterizerDesc& b) {
  return a.FillMode == b.FillMode && a.CullMode == b.CullMode && a.FrontCounterClockwise == b.FrontCounterClockwise &&
         a.DepthBias == b.DepthBias && a.DepthBiasClamp == b.DepthBiasClamp &&
         a.SlopeScaledDepthBias == b.SlopeScaledDepthBias && a.DepthClipEnable == b.DepthClipEnable &&
         a.ScissorEnable == b.ScissorEnable && a.MultisampleEnable == b.MultisampleEnable &&
         a.AntialiasedLineEnable == b.AntialiasedLineEnable;
}
bool Same(const DepthStencilOpDesc& a, const DepthStencilOpDesc& b) {
  return a.StencilFailOp == b.StencilFailOp && a.StencilDepthFailOp == b.StencilDepthFailOp &&
         a.StencilPassOp == b.StencilPassOp && a.StencilFunc == b.StencilFunc;
}
bool Same(const DepthStencilDesc& a, const DepthStencilDesc& b) {
  return a.DepthEnable == b.DepthEnable && a.DepthWriteMask == b.DepthWriteMask && a.DepthFunc == b.DepthFunc &&
         a.StencilEnable == b.StencilEnable && a.StencilReadMask == b.StencilReadMask &&
         a.StencilWriteMask == b.StencilWriteMask && Same(a.FrontFace, b.FrontFace) && Same(a.BackFace, b.BackFace);
}
bool Same(const RenderTargetBlendDesc& a, const RenderTargetBlendDesc& b) {
  return a.BlendEnable == b.BlendEnable && a.SrcBlend == b.SrcBlend && a.DestBlend == b.DestBlend &&
         a.BlendOp == b.BlendOp && a.SrcBlendAlpha == b.SrcBlendAlpha && a.DestBlendAlpha == b.DestBlendAlpha &&
         a.BlendOpAlpha == b.BlendOpAlpha && a.RenderTargetWriteMask == b.RenderTargetWriteMask;
}
bool Same(const BlendDesc& a, const BlendDesc& b) {
  if (a.AlphaToCoverageEnable != b.AlphaToCoverageEnable || a.IndependentBlendEnable != b.IndependentBlendEnable)
    return false;
  // Without independent blending the first target's settings stand for all of them, so two
  // descriptions that differ only in target 3 share one object, and its GetDesc returns the
  // description it was first created with.
  const uint32_t n = a.IndependentBlendEnable ? kRenderTargetSlots : 1;
  for (uint32_t i = 0; i < n; ++i)
    if (!Same(a.RenderTarget[i], b.RenderTarget[i])) return false;
  return true;
}
// The two blend-factor values are tested by themselves because the range does not take them in.
bool ValidBlend(BLEND b) { return (b >= BLEND_ZERO && b <= BLEND_SRC_ALPHA_SAT) || b == BLEND_BLEND_FACTOR || b == BLEND_INV_BLEND_FACTOR; }
bool ValidOp(BLEND_OP o) { return o >= BLEND_OP_ADD && o <= BLEND_OP_MAX; }
bool ValidCmp(COMPARISON_FUNC c) { return c >= COMPARISON_NEVER && c <= COMPARISON_ALWAYS; }
bool ValidStencil(const DepthStencilOpDesc& d) {
  auto ok = [](STENCIL_OP o) { return o >= STENCIL_OP_KEEP && o <= STENCIL_OP_DECR; };
  return ok(d.StencilFailOp) && ok(d.StencilDepthFailOp) && ok(d.StencilPassOp) && ValidCmp(d.StencilFunc);
}

// Returns an existing object with one more reference, or a new one whose first reference goes to
// the caller. The list holds bare pointers and no references: an object leaves it through
// ForgetState in its destructor. The private reference added for a new object is given back there
// as well and keeps the device alive until then.
template <class T, class D>
HRESULT FindOrAdd(DeviceImpl* dev, std::vector<T*>& list, const D& desc, T** out) {
  for (T* s : list) {
    if (Same(s->GetDesc(), desc)) {
      s->AddRef();
      *out = s;
      return S_OK;
    }
  }
  T* s = new T(dev, desc);
  dev->AddPrivateRef();
  list.push_back(s);
  *out = s;
  return S_OK;
}
}  // namespace

HRESULT DeviceImpl::CreateRasterizerState(const RasterizerDesc& desc, RasterizerState** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if ((desc.FillMode != FILL_SOLID && desc.FillMode != FILL_WIREFRAME) || desc.CullMode < CULL_NONE ||
      desc.CullMode > CULL_BACK)
    return E_INVALIDARG;
  // Refused openly rather than drawn as solid, since the feature was left off when the device was
  // created.
  if (desc.FillMode == FILL_WIREFRAME && !m_caps.fillModeNonSolid) return DXGI_ERROR_UNSUPPORTED;
  RasterizerImpl* s = nullptr;
  HRESULT hr = FindOrAdd(this, m_rasterizers, desc, &s);
  *out = s;
  return hr;
}

HRESULT DeviceImpl::CreateDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // Both faces and the depth function are checked even when stencil or depth testing is switched
  // off, so a disabled part must still hold legal values.
  if (!ValidCmp(desc.DepthFunc) || desc.DepthWriteMask > DEPTH_WRITE_MASK_ALL || !ValidStencil(desc.FrontFace) ||
      !ValidStencil(desc.BackFace))
    return E_INVALIDARG;
  DepthStencilImpl* s = nullptr;
  HRESULT hr = FindOrAdd(this, m_depthStencils, desc, &s);
  *out = s;
  return hr;
}

HRESULT DeviceImpl::CreateBlendState(const BlendDesc& desc, BlendState** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // Every slot is checked, although without independent blending Same looks at the first one
  // alone. A bad value in an unused slot therefore still fails the call.
  for (const RenderTargetBlendDesc& rt : desc.RenderTarget)
    if (!ValidBlend(rt.SrcBlend) || !ValidBlend(rt.DestBlend) || !ValidBlend(rt.SrcBlendAlpha) ||
        !ValidBlend(rt.DestBlendAlpha) || !ValidOp(rt.BlendOp) || !ValidOp(rt.BlendOpAlpha))
      return E_INVALIDARG;
  BlendImpl* s = nullptr;
  HRESULT hr = FindOrAdd(this, m_blends, desc, &s);
  *out = s;
  return hr;
}

// The type of the state is not known here, so its address is looked for in all three lists. It can
// be in one of them at most, and the other two searches find nothing.
void DeviceImpl::ForgetState(const Object* state) {
  auto drop = [state](auto& list) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == state) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  };
  drop(m_rasterizers);
  drop(m_depthStencils);
  drop(m_blends);
}

RasterizerImpl::~RasterizerImpl() {
  // Must come before ReleasePrivateRef, which may delete the device together with the list this
  // removes the object from. The depth-stencil and blend destructors below keep the same order.
  device->ForgetState(this);
  device->ReleasePrivateRef();
}
DepthStencilImpl::~DepthStencilImpl() {
  device->ForgetState(this);
  device->ReleasePrivateRef();
}
BlendImpl::~BlendImpl() {
  device->ForgetState(this);
  device->ReleasePrivateRef();
}

// Fills a GraphicsState from the description and asks the pipeline cache for it under the key
// MakeKey gives, so a later request with an equal key can find the pipeline ready.
HRESULT DeviceImpl::PrecompilePipeline(const PipelineDesc& d) {
  if (m_lost) return DXGI_ERROR_DEVICE_REMOVED;
  // The target count is checked before it bounds the loop that writes s.targets. A vertex shader
  // is required, while this test lets the other stages be absent.
  if (!d.VS || d.NumRenderTargets > kRenderTargetSlots) return E_INVALIDARG;
  GraphicsState s;
  s.vs = Impl<VSImpl>(d.VS);
  s.gs = Impl<GSImpl>(d.GS);
  s.ps = Impl<PSImpl>(d.PS);
  s.layout = Impl<InputLayoutImpl>(d.Layout);
  s.topology = d.Topology;
  // Null states become the same default objects that Init made, so naming a default description
  // explicitly and passing null lead to the same state pointer.
  s.rasterizer = d.Rasterizer ? Impl<RasterizerImpl>(d.Rasterizer) : m_defaultRS;
  s.depthStencil = d.DepthStencil ? Impl<DepthStencilImpl>(d.DepthStencil) : m_defaultDSS;
  s.blend = d.Blend ? Impl<BlendImpl>(d.Blend) : m_defaultBS;
  s.numTargets = d.NumRenderTargets;
  for (uint32_t i = 0; i < d.NumRenderTargets; ++i) s.targets[i] = ToVkFormat(d.RTVFormats[i], m_caps.depthFormat);
  // An unknown format means that the pipeline has no depth target. Any other is converted with the
  // depth format chosen for this device, as the colour formats above are.
  s.depth = d.DSVFormat == FORMAT_UNKNOWN ? VK_FORMAT_UNDEFINED : ToVkFormat(d.DSVFormat, m_caps.depthFormat);
  bool created = false;
  return m_pipelines->Get(MakeKey(s), s, &created).status;
}

}  // namespace gpu::vk
