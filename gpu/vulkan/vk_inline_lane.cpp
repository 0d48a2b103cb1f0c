// The inline lane's instance and device, host memory both lanes import, and the twins
// of the main lane's objects.
#include "gpu/vulkan/vk_inline_lane.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gpu/vulkan/vk_device.h"

namespace gpu::vk {

namespace {

// Wanted refuses a device that asks for more than this. Import alignments are powers of two, so a
// multiple of 4096 meets every smaller one as well: a driver asking for 64 passes, one asking for
// 65536 is turned down.
constexpr VkDeviceSize kHostAlignment = 4096;  // at least the import alignment of the CPU driver

bool HasExtension(VkPhysicalDevice pd, const char* name) {
  uint32_t n = 0;
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, nullptr);
  std::vector<VkExtensionProperties> exts(n);
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, exts.data());
  for (const auto& e : exts)
    if (std::strcmp(e.extensionName, name) == 0) return true;
  return false;
}

// What can be compared between two instances, where the VkPhysicalDevice handles of one and the
// same device differ.
struct DeviceIdentity {
  uint8_t device[VK_UUID_SIZE];
  uint8_t driver[VK_UUID_SIZE];
  VkDriverId driverId;
  VkDeviceSize hostAlignment;
};

// One query fills the whole chain: props points to id, id to driver, driver to host. A driver
// without the host-memory extension leaves its struct untouched, so hostAlignment stays 0 and
// passes the alignment test in Wanted; the extension check there is what rejects such a device.
DeviceIdentity IdentityOf(VkPhysicalDevice pd) {
  VkPhysicalDeviceExternalMemoryHostPropertiesEXT host{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_MEMORY_HOST_PROPERTIES_EXT};
  VkPhysicalDeviceDriverProperties driver{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES};
  driver.pNext = &host;
  VkPhysicalDeviceIDProperties id{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES};
  id.pNext = &driver;
  VkPhysicalDeviceProperties2 props{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
  props.pNext = &id;
  vkGetPhysicalDeviceProperties2(pd, &props);
  DeviceIdentity out;
  std::memcpy(out.device, id.deviceUUID, VK_UUID_SIZE);
  std::memcpy(out.driver, id.driverUUID, VK_UUID_SIZE);
  out.driverId = driver.driverID;
  out.hostAlignment = host.minImportedHostPointerAlignment;
  return out;
}

bool SameDevice(const DeviceIdentity& a, const DeviceIdentity& b) {
  return std::memcmp(a.device, b.device, VK_UUID_SIZE) == 0 && std::memcmp(a.driver, b.driver, VK_UUID_SIZE) == 0;
}

// Whether the calling thread is the process's only one, so that nothing else can be
// reading the environment; false when that cannot be told.
bool OnlyThread() {
  // The kernel writes a line such as "Threads:" followed by a tab and the count. strtol starts
  // after those 8 characters and skips the tab, so a count of 1 gives true. Without such a line
  // the count stays 0 and the answer is false.
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  long threads = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "Threads:", 8) == 0) threads = std::strtol(line + 8, nullptr, 10);
  std::fclose(f);
  return threads == 1;
}

// The instances made so far, by whether they validate; an empty slot that has been
// tried stays empty.
struct ThreadlessSlots {
  // Held by Get through the whole creation, so two callers cannot both build an instance or change
  // the environment at once.
  std::mutex mutex;
  // Indexed by the validating flag: 0 without validation, 1 with it.
  std::unique_ptr<ThreadlessInstance> made[2];
  bool tried[2] = {false, false};
};

ThreadlessSlots& Slots() {
  static ThreadlessSlots slots;
  return slots;
}

}  // namespace

// Wraps memory the caller already has in a VkDeviceMemory. The host pointer and the size must be
// multiples of the driver's import alignment. Vulkan takes no ownership: the block must outlive
// the memory object, and vkFreeMemory leaves the block itself allocated.
HRESULT ImportHostMemory(VkDevice device, void* host, VkDeviceSize size, uint32_t typeBits, VkDeviceMemory* out) {
  // An extension function is reached through the device, and the pointer is null when the device
  // was made without the extension.
  auto hostProps = reinterpret_cast<PFN_vkGetMemoryHostPointerPropertiesEXT>(
      vkGetDeviceProcAddr(device, "vkGetMemoryHostPointerPropertiesEXT"));
  if (!hostProps) return DXGI_ERROR_UNSUPPORTED;
  VkMemoryHostPointerPropertiesEXT props{VK_STRUCTURE_TYPE_MEMORY_HOST_POINTER_PROPERTIES_EXT};
  VkResult r = hostProps(device, VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT, host, &props);
  if (r != VK_SUCCESS) return ToHResult(r);
  // The memory type must suit both the pointer and the object to be bound. With pointer bits 0110
  // and object bits 0100 the common set is 0100, and the loop below stops at type 2. It needs the
  // zero check before it, or it would find no bit to stop at.
  const uint32_t bits = props.memoryTypeBits & typeBits;
  if (!bits) return DXGI_ERROR_UNSUPPORTED;
  uint32_t type = 0;
  while (!(bits & (1u << type))) ++type;
  VkImportMemoryHostPointerInfoEXT import{VK_STRUCTURE_TYPE_IMPORT_MEMORY_HOST_POINTER_INFO_EXT};
  import.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
  import.pHostPointer = host;
  VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  ai.pNext = &import;
  ai.allocationSize = size;
  ai.memoryTypeIndex = type;
  r = vkAllocateMemory(device, &ai, nullptr, out);
  return ToHResult(r);
}

// ---- the thread-less instance ----

ThreadlessInstance* ThreadlessInstance::Get(bool validating) {
  // Get returns the cached instance or null. When other threads are running it leaves the slot
  // unmarked, so a later call may still try; once a creation has been attempted, its outcome is
  // final for that flag.
  ThreadlessSlots& slots = Slots();
  std::lock_guard<std::mutex> lock(slots.mutex);
  std::unique_ptr<ThreadlessInstance>& slot = slots.made[validating];
  if (slot || slots.tried[validating] || !OnlyThread()) return slot.get();
  slots.tried[validating] = true;
  std::unique_ptr<ThreadlessInstance> made(new ThreadlessInstance());
  // No other thread exists, and neither the instance nor the enumeration starts one (the
  // driver starts its threads with the first logical device): the variable is back as it
  // was before any thread could read it.
  const char* old = std::getenv("LP_NUM_THREADS");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string kept = old ? old : "";
  // Must be set before the instance and its devices are made, and put back on success and failure
  // alike. If "0" stayed behind, Wanted would read it as a request for no threads and refuse the
  // lane.
  setenv("LP_NUM_THREADS", "0", 1);
  bool surfaces = false, validated = false;
  const HRESULT hr = CreateVkInstance(false, validating, made.get(), &made->m_instance, &made->m_messenger, &surfaces,
                                      &validated);
  if (SUCCEEDED(hr)) {
    uint32_t n = 0;
    vkEnumeratePhysicalDevices(made->m_instance, &n, nullptr);
    made->m_devices.resize(n);
    vkEnumeratePhysicalDevices(made->m_instance, &n, made->m_devices.data());
    // The second enumeration may return fewer devices than the first counted, so the list is cut
    // to what was really written.
    made->m_devices.resize(n);
  }
  if (old) setenv("LP_NUM_THREADS", kept.c_str(), 1);
  else unsetenv("LP_NUM_THREADS");
  // An instance that lacks the requested validation is not kept. Returning here destroys `made`,
  // and as no sink is attached to it, its destructor destroys the Vulkan instance too.
  if (FAILED(hr) || validated != validating) return nullptr;
  slot = std::move(made);
  return slot.get();
}

// Run this before the first logical device is created: the threads the driver starts then make
// OnlyThread false, and Get can no longer build the instance. The result is not needed here
// because it stays in the slot for later calls to Get. A null device is ignored.
void ThreadlessInstance::PrepareFor(VkPhysicalDevice chosen, bool validating) {
  if (chosen && InlineLane::Wanted(chosen)) Get(validating);
}

ThreadlessInstance::~ThreadlessInstance() {
  // A device still attached at exit was never released: its lane's device still needs
  // the instance.
  if (m_sinks.empty()) DestroyVkInstance(m_instance, m_messenger);
}

// Matches by device and driver UUID, since the main instance's handle cannot be used with this
// one. Gives a null handle when no device matches.
VkPhysicalDevice ThreadlessInstance::Find(VkPhysicalDevice main) const {
  const DeviceIdentity id = IdentityOf(main);
  for (VkPhysicalDevice pd : m_devices)
    if (SameDevice(IdentityOf(pd), id)) return pd;
  return VK_NULL_HANDLE;
}

// The first sink to attach receives what was reported while nobody listened, such as messages from
// the creation of the instance.
void ThreadlessInstance::Attach(ValidationSink* sink) {
  std::vector<std::string> pending;
  {
    // Joining the list and taking the backlog under one lock means each message is either in the
    // backlog or sent to the new sink directly, never both and never neither. The backlog is
    // delivered after the lock is released, so a newer message from another thread may arrive
    // before it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sinks.push_back(sink);
    pending.swap(m_pending);
  }
  for (std::string& m : pending) sink->AddValidationMessage(std::move(m));
}

// Waits for a delivery in progress, because AddValidationMessage holds the same mutex. Once this
// returns, AddValidationMessage no longer calls the sink, and it may be destroyed.
void ThreadlessInstance::Detach(ValidationSink* sink) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::erase(m_sinks, sink);
}

void ThreadlessInstance::AddValidationMessage(std::string message) {
  // The sinks are called with this mutex held and it is not recursive, so a sink must not attach,
  // detach or report to this instance from inside its own AddValidationMessage.
  std::lock_guard<std::mutex> lock(m_mutex);
  // The move empties `message` only when there are no sinks, in which case the loop below has
  // nobody to pass it to.
  if (m_sinks.empty()) m_pending.push_back(std::move(message));
  // Every device of the instance hears it: two lanes alive at once cannot be told apart.
  for (ValidationSink* sink : m_sinks) sink->AddValidationMessage(message);
}

// ---- creation ----

bool InlineLane::Wanted(VkPhysicalDevice main) {
  // Only the exact value "0" turns the lane off; an unset variable or any other text leaves the
  // decision to the checks below.
  const char* v = std::getenv("VORTEX_GPU_INLINE");
  if (v && std::strcmp(v, "0") == 0) return false;
  // Told to start no threads (a capture part with a core of its own), the driver draws
  // every pass inline already.
  const char* threads = std::getenv("LP_NUM_THREADS");
  if (threads && std::strcmp(threads, "0") == 0) return false;
  const DeviceIdentity id = IdentityOf(main);
  // The thread count is that driver's own setting; elsewhere a second device gains nothing.
  if (id.driverId != VK_DRIVER_ID_MESA_LLVMPIPE || id.hostAlignment > kHostAlignment) return false;
  return HasExtension(main, VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME);
}

// Returns null with a line on stderr when the lane cannot be had. Each early return destroys the
// partly built lane, whose destructor releases whatever was already made.
std::unique_ptr<InlineLane> InlineLane::Create(DeviceImpl* main, ThreadlessInstance* instance) {
  std::unique_ptr<InlineLane> lane(new InlineLane());
  auto fail = [](const char* why) {
    std::fprintf(stderr, "gpu: the CPU device draws small targets with its threads too (%s)\n", why);
    return nullptr;
  };
  if (!instance) return fail("other threads ran before the gpu layer first looked at the devices");
  lane->m_physical = instance->Find(main->vkPhysical());
  if (!lane->m_physical || !FindQueueFamily(lane->m_physical, &lane->m_queueFamily))
    return fail("the device is not there twice");
  DeviceCaps caps;
  // Goes in as a request and is read back as the answer: a device created without host-memory
  // import could not share the main lane's memory, so it is given up.
  caps.hostMemory = true;
  if (FAILED(CreateLogicalDeviceOn(lane->m_physical, lane->m_queueFamily, &caps, &lane->m_device, &lane->m_queue)) ||
      !caps.hostMemory)
    return fail("no second device");
  lane->m_vk13 = caps.vk13;
  vkGetPhysicalDeviceMemoryProperties(lane->m_physical, &lane->m_memProps);
  // Set only once nothing can fail any more. The destructor takes a non-null m_instance to mean
  // that `main` is attached, so the two belong together.
  lane->m_instance = instance;
  lane->m_main = main;
  instance->Attach(main);
  return lane;
}

// The device goes first and the sink is detached last, so that messages raised while the device is
// destroyed still reach the main device.
InlineLane::~InlineLane() {
  if (m_device) {
    vkDeviceWaitIdle(m_device);
    vkDestroyDevice(m_device, nullptr);
  }
  if (m_instance) m_instance->Detach(m_main);
}

// ---- scratch buffers ----

HRESULT InlineLane::CreateRawBuffer(VkDeviceSize size, VkBufferUsageFlags usage, bool hostVisible, VkBuffer* buffer,
                                    Memory* memory) {
  // Each buffer gets its own allocation, bound at offset 0. `*memory` must come in empty, because
  // the failure path hands its handle to vkFreeMemory.
  VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  bci.size = size;
  bci.usage = usage;
  VkResult r = vkCreateBuffer(m_device, &bci, nullptr, buffer);
  if (r != VK_SUCCESS) return ToHResult(r);
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(m_device, *buffer, &req);
  // Required whatever `hostVisible` says; that flag only decides whether the memory is mapped.
  // Coherent memory needs no flush after CPU writes.
  const VkMemoryPropertyFlags need = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  uint32_t type = UINT32_MAX;
  // Takes the first type that the buffer allows and that has both properties. With allowed bits
  // 1010, and only types 2 and 3 having both, type 1 fails on properties, type 2 on the bits, and
  // 3 is chosen.
  for (uint32_t i = 0; i < m_memProps.memoryTypeCount && type == UINT32_MAX; ++i)
    if ((req.memoryTypeBits & (1u << i)) && (m_memProps.memoryTypes[i].propertyFlags & need) == need) type = i;
  VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  ai.allocationSize = req.size;
  ai.memoryTypeIndex = type;
  // The conditions run in order and stop at the first failure, so with no type found the invalid
  // index in `ai` never reaches vkAllocateMemory.
  if (type == UINT32_MAX || (r = vkAllocateMemory(m_device, &ai, nullptr, &memory->memory)) != VK_SUCCESS ||
      (r = vkBindBufferMemory(m_device, *buffer, memory->memory, 0)) != VK_SUCCESS ||
      (hostVisible && (r = vkMapMemory(m_device, memory->memory, 0, VK_WHOLE_SIZE, 0, &memory->mapped)) != VK_SUCCESS)) {
    DestroyRawBuffer(*buffer, *memory);
    *buffer = VK_NULL_HANDLE;
    *memory = {};
    // With no matching type `r` still holds the success of vkCreateBuffer, so that case needs an
    // error code of its own.
    return type == UINT32_MAX ? E_OUTOFMEMORY : ToHResult(r);
  }
  return S_OK;
}

// Acts at once, so the GPU must have finished with the buffer. Null handles are ignored, which
// lets CreateRawBuffer clean up after any step, and freeing the memory also ends its mapping.
void InlineLane::DestroyRawBuffer(VkBuffer buffer, const Memory& memory) {
  vkDestroyBuffer(m_device, buffer, nullptr);
  vkFreeMemory(m_device, memory.memory, nullptr);
}

// ---- twins ----

VkDeviceMemory InlineLane::ImportShared(const Memory& shared, const VkMemoryRequirements& req) {
  // The memory was laid out for the main lane's object, and this lane's requirements may differ.
  // With an alignment of 4096, offset 8192 is accepted and offset 2048 refused. The offset cannot
  // be moved, since both objects must cover the same bytes.
  if (req.size > shared.size || shared.offset % req.alignment) return VK_NULL_HANDLE;
  return m_main->memory().LaneMemory(shared, req.memoryTypeBits);
}

bool InlineLane::ViewTwin(TextureImpl* t, const ViewShape& shape, VkImageView* view) {
  // A view that exists is reused. Otherwise the image twin must come first, because the view is
  // made on t->inlineImage.
  return *view || (Twin(t) && MakeViewOn(m_device, t->inlineImage, t->format, shape, view) == VK_SUCCESS);
}

// The image is stored in the texture only after it is bound, so a failure leaves the texture
// unchanged and a later call tries again.
bool InlineLane::Twin(TextureImpl* t) {
  if (t->inlineImage) return true;
  // Without a host block there is nothing this lane's device could import.
  if (!t->memory.host) return false;
  // Vulkan requires an image to declare the handle type of the imported memory it will be bound
  // to. `ci` points to this struct, so it must live until vkCreateImage returns.
  VkExternalMemoryImageCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO};
  external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
  const VkImageCreateInfo ci = t->CreateInfo(&external);
  VkImage image = VK_NULL_HANDLE;
  if (vkCreateImage(m_device, &ci, nullptr, &image) != VK_SUCCESS) return false;
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(m_device, image, &req);
  const VkDeviceMemory memory = ImportShared(t->memory, req);
  if (!memory || vkBindImageMemory(m_device, image, memory, t->memory.offset) != VK_SUCCESS) {
    // Only the image is released here; the imported memory comes from the main device's allocator
    // and is not this function's to free.
    vkDestroyImage(m_device, image, nullptr);
    return false;
  }
  t->inlineImage = image;
  // The twin is a separate VkImage with layouts of its own, tracked per subresource apart from the
  // main lane's; a new image starts as undefined.
  t->inlineLayouts.assign(t->SubresourceCount(), VK_IMAGE_LAYOUT_UNDEFINED);
  return true;
}

// True does not promise an inlineBuffer: for a dynamic buffer it stays as it was, and the data has
// to be taken from the lane's ring.
bool InlineLane::Twin(BufferImpl* b) {
  if (b->IsDynamic() || b->inlineBuffer) return true;  // dynamic buffers have a ring per lane
  if (!b->memory.host) return false;
  VkExternalMemoryBufferCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO};
  external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
  VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  bci.pNext = &external;
  bci.size = b->GetDesc().ByteWidth;
  bci.usage = b->Usage();
  VkBuffer buffer = VK_NULL_HANDLE;
  if (vkCreateBuffer(m_device, &bci, nullptr, &buffer) != VK_SUCCESS) return false;
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(m_device, buffer, &req);
  const VkDeviceMemory memory = ImportShared(b->memory, req);
  if (!memory || vkBindBufferMemory(m_device, buffer, memory, b->memory.offset) != VK_SUCCESS) {
    vkDestroyBuffer(m_device, buffer, nullptr);
    return false;
  }
  b->inlineBuffer = buffer;
  return true;
}

bool InlineLane::Twin(SRVImpl* v) {
  // A buffer view needs only the buffer's twin; a texture view needs an image view on this device
  // as well.
  return v->buffer ? Twin(v->buffer) : ViewTwin(v->texture, v->shape, &v->inlineView);
}

bool InlineLane::Twin(RTVImpl* v) { return ViewTwin(v->texture, v->shape, &v->inlineView); }

bool InlineLane::Twin(DSVImpl* v) { return ViewTwin(v->texture, v->shape, &v->inlineView); }

bool InlineLane::Twin(SamplerImpl* s) {
  return s->inlineSampler || vkCreateSampler(m_device, &s->info, nullptr, &s->inlineSampler) == VK_SUCCESS;
}

bool InlineLane::Twin(ShaderCore* c) {
  if (c->inlineModule) return true;
  // The module is built from the kept SPIR-V words, so a shader without them cannot be used on
  // this lane.
  if (c->words.empty()) return false;
  VkShaderModuleCreateInfo ci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  // Vulkan wants the size in bytes and each word has 4, so 5 words give 20.
  ci.codeSize = c->words.size() * 4;
  ci.pCode = c->words.data();
  return vkCreateShaderModule(m_device, &ci, nullptr, &c->inlineModule) == VK_SUCCESS;
}

bool InlineLane::Twin(PipelineLayout* l) {
  // The pipeline layout marks the pair as complete. Both lanes build from the same bindings, so
  // descriptors have the same numbers on either device.
  return l->inlineLayout ||
         SUCCEEDED(CreateLayoutObjects(m_device, l->bindings, &l->inlineSetLayout, &l->inlineLayout));
}

// Tests each handle by itself, so a pair with only one of them set is released too. Clearing them
// makes a second call harmless and lets Twin build the pair anew.
void InlineLane::DestroyTwin(PipelineLayout* l) {
  if (l->inlineLayout) vkDestroyPipelineLayout(m_device, l->inlineLayout, nullptr);
  if (l->inlineSetLayout) vkDestroyDescriptorSetLayout(m_device, l->inlineSetLayout, nullptr);
  l->inlineLayout = VK_NULL_HANDLE;
  l->inlineSetLayout = VK_NULL_HANDLE;
}

// Destroys at once, so the lane must be done with the handle, and the handle must come from this
// lane's device. For imported memory only the Vulkan object goes, not the host block. Types not
// listed are ignored.
void InlineLane::Destroy(VkObjectType type, uint64_t handle) {
  switch (type) {
    case VK_OBJECT_TYPE_BUFFER: vkDestroyBuffer(m_device, reinterpret_cast<VkBuffer>(handle), nullptr); break;
    case VK_OBJECT_TYPE_IMAGE: vkDestroyImage(m_device, reinterpret_cast<VkImage>(handle), nullptr); break;
    case VK_OBJECT_TYPE_IMAGE_VIEW:
      vkDestroyImageView(m_device, reinterpret_cast<VkImageView>(handle), nullptr);
      break;
    case VK_OBJECT_TYPE_SAMPLER: vkDestroySampler(m_device, reinterpret_cast<VkSampler>(handle), nullptr); break;
    case VK_OBJECT_TYPE_SHADER_MODULE:
      vkDestroyShaderModule(m_device, reinterpret_cast<VkShaderModule>(handle), nullptr);
      break;
    case VK_OBJECT_TYPE_DEVICE_MEMORY:
      vkFreeMemory(m_device, reinterpret_cast<VkDeviceMemory>(handle), nullptr);
      break;
    default: break;
  }
}

}  // namespace gpu::vk
