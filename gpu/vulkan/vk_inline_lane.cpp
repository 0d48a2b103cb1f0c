// The inline lane's instance and device, host memory both lanes import, and the twins
// of the main lane's objects.
#include "gpu/vulkan/vk_inline_lane.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/vulkan/vk_device.h"

namespace gpu::vk {

namespace {

// Blocks are aligned to this value and sized in multiples of it, so Wanted turns down a driver
// that asks for a larger import alignment.
constexpr VkDeviceSize kHostAlignment = 4096;  // at least the import alignment of the CPU driver

// Asks twice, first for the count and then for the entries; a device that reports no extensions
// gives false.
bool HasExtension(VkPhysicalDevice pd, const char* name) {
  uint32_t n = 0;
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, nullptr);
  std::vector<VkExtensionProperties> exts(n);
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, exts.data());
  for (const auto& e : exts)
    if (std::strcmp(e.extensionName, name) == 0) return true;
  return false;
}

// Two instances hand out different handles for one physical device, so Create pairs them through
// these values instead.
struct DeviceIdentity {
  uint8_t device[VK_UUID_SIZE];
  uint8_t driver[VK_UUID_SIZE];
  VkDriverId driverId;
  VkDeviceSize hostAlignment;
};

// One query fills a chain of structs: props points to id, id to driver, driver to host. The braces
// zero the remaining fields, so a driver that ignores a chained struct leaves zeros in it.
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

// Both UUIDs must match: the device UUID names the device and the driver UUID the driver build.
// driverId and hostAlignment take no part; Wanted has already tested them on the main device.
bool SameDevice(const DeviceIdentity& a, const DeviceIdentity& b) {
  return std::memcmp(a.device, b.device, VK_UUID_SIZE) == 0 && std::memcmp(a.driver, b.driver, VK_UUID_SIZE) == 0;
}

// Sets an environment variable for the life of the object, then puts it back.
class ScopedEnv {
public:
  // Keeps the name as a pointer, so the string must outlive the object; a literal does.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    // Copied before setenv runs, since changing the variable can invalidate the pointer getenv
    // returned.
    if (old) m_old = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (m_had) setenv(m_name, m_old.c_str(), 1);
    else unsetenv(m_name);
  }
  // A copy would put the old value back a second time, at the end of its own life.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* m_name;
  std::string m_old;
  // Tells a variable that was unset from one that was set to an empty value; the first is removed
  // again, the second written back.
  bool m_had = false;
};

}  // namespace

// Rounds *size up in place, and the caller must import with the rounded size: 5000 becomes (5000 +
// 4095) / 4096 = 2 blocks, so 8192, while 4096 stays 4096. Both aligned_alloc and the import need
// a whole multiple of the alignment. Returns null when memory runs out.
void* AllocateHostBlock(VkDeviceSize* size) {
  *size = (*size + kHostAlignment - 1) / kHostAlignment * kHostAlignment;
  // A request for 0 bytes rounds to 0, so it is raised to one full block.
  if (*size == 0) *size = kHostAlignment;
  void* p = std::aligned_alloc(kHostAlignment, *size);
  if (p) std::memset(p, 0, *size);  // a resource starts as zeros on either lane
  return p;
}

// Wraps an existing host block in device memory without taking ownership: freeing the
// VkDeviceMemory leaves the block allocated, and the block must outlive each import of it. `host`
// and `size` must be multiples of the import alignment, as AllocateHostBlock makes them.
HRESULT ImportHostMemory(VkDevice device, void* host, VkDeviceSize size, uint32_t typeBits, VkDeviceMemory* out) {
  // An extension function has to be looked up per device; the result is null when the device was
  // made without the extension.
  auto hostProps = reinterpret_cast<PFN_vkGetMemoryHostPointerPropertiesEXT>(
      vkGetDeviceProcAddr(device, "vkGetMemoryHostPointerPropertiesEXT"));
  if (!hostProps) return DXGI_ERROR_UNSUPPORTED;
  VkMemoryHostPointerPropertiesEXT props{VK_STRUCTURE_TYPE_MEMORY_HOST_POINTER_PROPERTIES_EXT};
  VkResult r = hostProps(device, VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT, host, &props);
  if (r != VK_SUCCESS) return ToHResult(r);
  // The memory type must suit both the host pointer and the buffer or image. The lowest common bit
  // wins: 0b1110 and 0b1100 share 0b1100, which gives type 2. The zero test also guarantees that
  // the search loop ends.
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

// Makes the block and the first import of it. hostSize ends up as the rounded size, which
// ImportShared later checks the twin against. When the import fails, out->host stays set and still
// has to be freed.
HRESULT AllocateHostMemory(VkDevice device, const VkMemoryRequirements& req, Memory* out) {
  out->hostSize = req.size;
  if (!(out->host = AllocateHostBlock(&out->hostSize))) return E_OUTOFMEMORY;
  return ImportHostMemory(device, out->host, out->hostSize, req.memoryTypeBits, &out->memory);
}

// ---- creation ----

bool InlineLane::Wanted(VkPhysicalDevice main) {
  // Only the exact text "0" turns the lane off; with another value, or none, the checks below
  // decide.
  const char* v = std::getenv("VORTEX_GPU_INLINE");
  if (v && std::strcmp(v, "0") == 0) return false;
  // Told to start no threads (a capture part with a core of its own), the driver draws
  // every pass inline already.
  const char* threads = std::getenv("LP_NUM_THREADS");
  if (threads && std::strcmp(threads, "0") == 0) return false;
  const DeviceIdentity id = IdentityOf(main);
  // The thread count is that driver's own setting; elsewhere a second device gains nothing.
  if (id.driverId != VK_DRIVER_ID_MESA_LLVMPIPE || id.hostAlignment > kHostAlignment) return false;
  // Needed besides the alignment test: without the extension the reported alignment can stay 0,
  // which passes that test.
  return HasExtension(main, VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME);
}

// Returns null on failure after printing the reason, and main then draws without a second lane.
// Each early return also destroys the half-made lane, so the destructor has to cope with a missing
// device.
std::unique_ptr<InlineLane> InlineLane::Create(DeviceImpl* main, bool validation) {
  std::unique_ptr<InlineLane> lane(new InlineLane());
  auto fail = [](const char* why) {
    std::fprintf(stderr, "gpu: the CPU device draws small targets with its threads too (%s)\n", why);
    return nullptr;
  };
  const DeviceIdentity mainId = IdentityOf(main->vkPhysical());
  {
    // The driver starts its rasterizer threads per instance, when it enumerates the
    // devices; this instance gets none.
    ScopedEnv threads("LP_NUM_THREADS", "0");
    bool surfaces = false, validating = false;
    if (FAILED(CreateVkInstance(false, validation, main, &lane->m_instance, &lane->m_messenger, &surfaces,
                                &validating)))
      return fail("no second instance");
    // The enumeration must stay inside this scope, while the variable still reads "0"; the old
    // value returns when the block ends, also on the early return.
    uint32_t n = 0;
    vkEnumeratePhysicalDevices(lane->m_instance, &n, nullptr);
    std::vector<VkPhysicalDevice> devices(n);
    vkEnumeratePhysicalDevices(lane->m_instance, &n, devices.data());
    for (uint32_t i = 0; i < n && !lane->m_physical; ++i)
      if (SameDevice(IdentityOf(devices[i]), mainId)) lane->m_physical = devices[i];
  }
  if (!lane->m_physical || !FindQueueFamily(lane->m_physical, &lane->m_queueFamily))
    return fail("the device is not there twice");
  DeviceCaps caps;
  // Set as a request and read again after the call: a device that cannot import host memory is no
  // use here, even if its creation succeeded.
  caps.hostMemory = true;
  if (FAILED(CreateLogicalDeviceOn(lane->m_physical, lane->m_queueFamily, &caps, &lane->m_device, &lane->m_queue)) ||
      !caps.hostMemory)
    return fail("no second device");
  vkGetPhysicalDeviceMemoryProperties(lane->m_physical, &lane->m_memProps);
  return lane;
}

InlineLane::~InlineLane() {
  if (m_device) {
    // Vulkan forbids destroying a device with work pending. Twins and scratch buffers must be gone
    // by now, as they belong to this device.
    vkDeviceWaitIdle(m_device);
    vkDestroyDevice(m_device, nullptr);
  }
  DestroyVkInstance(m_instance, m_messenger);
}

// ---- scratch buffers ----

HRESULT InlineLane::CreateRawBuffer(VkDeviceSize size, VkBufferUsageFlags usage, bool hostVisible, VkBuffer* buffer,
                                    Memory* memory) {
  // `memory` must come in empty, because the failure path frees whatever handle it holds, even if
  // nothing was allocated.
  VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  bci.size = size;
  bci.usage = usage;
  VkResult r = vkCreateBuffer(m_device, &bci, nullptr, buffer);
  if (r != VK_SUCCESS) return ToHResult(r);
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(m_device, *buffer, &req);
  // Required even when hostVisible is false; that flag only decides whether the memory is mapped.
  const VkMemoryPropertyFlags need = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  uint32_t type = UINT32_MAX;
  for (uint32_t i = 0; i < m_memProps.memoryTypeCount && type == UINT32_MAX; ++i)
    if ((req.memoryTypeBits & (1u << i)) && (m_memProps.memoryTypes[i].propertyFlags & need) == need) type = i;
  VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  ai.allocationSize = req.size;
  ai.memoryTypeIndex = type;
  // The steps run left to right and stop at the first failure. With no fitting type, r still holds
  // VK_SUCCESS from vkCreateBuffer, so that case needs its own E_OUTOFMEMORY below.
  if (type == UINT32_MAX || (r = vkAllocateMemory(m_device, &ai, nullptr, &memory->memory)) != VK_SUCCESS ||
      (r = vkBindBufferMemory(m_device, *buffer, memory->memory, 0)) != VK_SUCCESS ||
      (hostVisible && (r = vkMapMemory(m_device, memory->memory, 0, VK_WHOLE_SIZE, 0, &memory->mapped)) != VK_SUCCESS)) {
    DestroyRawBuffer(*buffer, *memory);
    *buffer = VK_NULL_HANDLE;
    *memory = {};
    return type == UINT32_MAX ? E_OUTOFMEMORY : ToHResult(r);
  }
  return S_OK;
}

// Accepts null handles, which CreateRawBuffer's failure path relies on. Freeing the memory also
// ends its mapping.
void InlineLane::DestroyRawBuffer(VkBuffer buffer, const Memory& memory) {
  vkDestroyBuffer(m_device, buffer, nullptr);
  vkFreeMemory(m_device, memory.memory, nullptr);
}

// ---- twins ----

VkDeviceMemory InlineLane::ImportShared(const Memory& shared, const VkMemoryRequirements& req) {
  VkDeviceMemory memory = VK_NULL_HANDLE;
  // This device may want more room than the block has: with a hostSize of 8192, a need of 8192
  // fits and 8193 does not. The whole block is imported, since its size is already a multiple of
  // the alignment.
  if (req.size > shared.hostSize ||
      FAILED(ImportHostMemory(m_device, shared.host, shared.hostSize, req.memoryTypeBits, &memory)))
    return VK_NULL_HANDLE;
  return memory;
}

// Makes the view on first use and the texture's twin before it, since a view needs an image of the
// same device. Later calls return at the first test.
bool InlineLane::ViewTwin(TextureImpl* t, const ViewShape& shape, VkImageView* view) {
  return *view || (Twin(t) && MakeViewOn(m_device, t->inlineImage, t->format, shape, view) == VK_SUCCESS);
}

// Makes a second image over the same bytes, so neither lane has to copy to the other. The fields
// of `t` are set only once the memory is bound; a failed try leaves no trace and can be repeated.
bool InlineLane::Twin(TextureImpl* t) {
  if (t->inlineImage) return true;
  if (!t->memory.host) return false;
  VkExternalMemoryImageCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO};
  // Vulkan lets an image bind to imported host memory only if it was created with this handle
  // type.
  external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
  const VkImageCreateInfo ci = t->CreateInfo(&external);
  VkImage image = VK_NULL_HANDLE;
  if (vkCreateImage(m_device, &ci, nullptr, &image) != VK_SUCCESS) return false;
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(m_device, image, &req);
  const VkDeviceMemory memory = ImportShared(t->memory, req);
  if (!memory || vkBindImageMemory(m_device, image, memory, 0) != VK_SUCCESS) {
    vkDestroyImage(m_device, image, nullptr);
    if (memory) vkFreeMemory(m_device, memory, nullptr);
    return false;
  }
  t->inlineImage = image;
  t->inlineMemory = memory;
  // Layouts are tracked per lane. The new image has not been used on this device, so each
  // subresource starts as undefined.
  t->inlineLayouts.assign(t->SubresourceCount(), VK_IMAGE_LAYOUT_UNDEFINED);
  return true;
}

bool InlineLane::Twin(BufferImpl* b) {
  // For a dynamic buffer, true does not mean that inlineBuffer is set.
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
  // Cleans up by hand, as `b` does not hold the handles yet.
  if (!memory || vkBindBufferMemory(m_device, buffer, memory, 0) != VK_SUCCESS) {
    vkDestroyBuffer(m_device, buffer, nullptr);
    if (memory) vkFreeMemory(m_device, memory, nullptr);
    return false;
  }
  b->inlineBuffer = buffer;
  b->inlineMemory = memory;
  return true;
}

// A buffer view needs only its buffer's twin; there is no view object to make.
bool InlineLane::Twin(SRVImpl* v) {
  return v->buffer ? Twin(v->buffer) : ViewTwin(v->texture, v->shape, &v->inlineView);
}

bool InlineLane::Twin(RTVImpl* v) { return ViewTwin(v->texture, v->shape, &v->inlineView); }

bool InlineLane::Twin(DSVImpl* v) { return ViewTwin(v->texture, v->shape, &v->inlineView); }

// Reuses the create info kept in the sampler, so both lanes filter alike.
bool InlineLane::Twin(SamplerImpl* s) {
  return s->inlineSampler || vkCreateSampler(m_device, &s->info, nullptr, &s->inlineSampler) == VK_SUCCESS;
}

bool InlineLane::Twin(ShaderCore* c) {
  if (c->inlineModule) return true;
  // Without the kept SPIR-V words there is nothing to build a second module from.
  if (c->words.empty()) return false;
  VkShaderModuleCreateInfo ci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  // codeSize counts bytes, and a SPIR-V word has four: 100 words give 400.
  ci.codeSize = c->words.size() * 4;
  ci.pCode = c->words.data();
  return vkCreateShaderModule(m_device, &ci, nullptr, &c->inlineModule) == VK_SUCCESS;
}

// Built from the same bindings as the main lane's pair, so binding numbers agree on both lanes.
bool InlineLane::Twin(PipelineLayout* l) {
  return l->inlineLayout ||
         SUCCEEDED(CreateLayoutObjects(m_device, l->bindings, &l->inlineSetLayout, &l->inlineLayout));
}

// Tests each handle by itself, so a half-made pair is cleaned up too. Clearing them makes a second
// call harmless and lets Twin build the pair anew.
void InlineLane::DestroyTwin(PipelineLayout* l) {
  if (l->inlineLayout) vkDestroyPipelineLayout(m_device, l->inlineLayout, nullptr);
  if (l->inlineSetLayout) vkDestroyDescriptorSetLayout(m_device, l->inlineSetLayout, nullptr);
  l->inlineLayout = VK_NULL_HANDLE;
  l->inlineSetLayout = VK_NULL_HANDLE;
}

// Destroys at once, without waiting, so the caller must know that this lane's work with the handle
// has finished. The type must match the handle, since the cast cannot check it.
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
    // Types without a case are ignored, among them VK_OBJECT_TYPE_UNKNOWN, which marks a host
    // block in DeviceImpl's garbage list and is not a Vulkan object.
    default: break;
  }
}

}  // namespace gpu::vk
