// Instance creation, validation messages and the choice of physical device.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "gpu/vulkan/vk_context.h"
#include "gpu/vulkan/vk_device.h"
#include "gpu/vulkan/vk_inline_lane.h"

namespace gpu::vk {

namespace {

// CreateVkInstance passes the address of this pointer as a one-element array of layer names, so it
// has to stay an object with an address.
constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

bool HasInstanceExtension(const std::vector<VkExtensionProperties>& all, const char* name) {
  for (const auto& e : all)
    if (std::strcmp(e.extensionName, name) == 0) return true;
  return false;
}

// The user pointer is the ValidationSink that was stored in pUserData. Messages can arrive on
// whichever thread made the Vulkan call, and even while vkCreateInstance is still running, so a
// sink has to be ready for calls before its instance handle is set.
VKAPI_ATTR VkBool32 VKAPI_CALL OnDebugMessage(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                              VkDebugUtilsMessageTypeFlagsEXT,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data,
                                              void* user) {
  static_cast<ValidationSink*>(user)->AddValidationMessage(data && data->pMessage ? data->pMessage : "?");
  // VK_FALSE lets the Vulkan call that triggered the message go on as usual.
  return VK_FALSE;
}

// Drivers and layers stay loaded for the life of the process once an instance has
// loaded them: the loader would otherwise unload and reload them (with the CPU driver's
// compiler) for every instance, and allocations made by code that is gone can no longer
// be attributed by leak checkers.
void PinLoadedDrivers() {
  // This walks the libraries loaded at this moment, so it has effect only after a vkCreateInstance
  // that brought the drivers in.
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void*) -> int {
        const char* name = info->dlpi_name;
        // RTLD_NOLOAD finds a library that is already in memory and loads nothing new;
        // RTLD_NODELETE then marks it so that later closes, including the loader's own, do not
        // unmap it. The match is on a part of the path, so a driver whose file name contains
        // neither string stays unpinned.
        if (name && (std::strstr(name, "libvulkan_") || std::strstr(name, "libVkLayer_")))
          dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        // A nonzero result would end the walk at this library.
        return 0;
      },
      nullptr);
}

// Counts for the whole process, across devices. Relaxed order is enough because no other data is
// published through it.
std::atomic<uint64_t> g_validationMessages{0};

// Unset, empty and exactly "0" mean off. Other text means on, so "false" and "00" both switch the
// flag on.
bool EnvFlag(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::strcmp(v, "0") != 0;
}

bool HasExtension(const std::vector<std::string>& all, const char* name) {
  return std::find(all.begin(), all.end(), name) != all.end();
}

}  // namespace

// Collects what CheckAdapter needs to judge a device. Features whose structure was not put into
// the query read as not supported.
AdapterOffer DescribeDevice(VkPhysicalDevice pd) {
  AdapterOffer offer;
  VkPhysicalDeviceProperties props;
  vkGetPhysicalDeviceProperties(pd, &props);
  offer.Name = props.deviceName;
  offer.ApiVersion = props.apiVersion;
  offer.MaxComputeWorkGroupInvocations = props.limits.maxComputeWorkGroupInvocations;
  for (int i = 0; i < 3; ++i) offer.MaxComputeWorkGroupSize[i] = props.limits.maxComputeWorkGroupSize[i];
  uint32_t n = 0;
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, nullptr);
  std::vector<VkExtensionProperties> exts(n);
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, exts.data());
  for (uint32_t i = 0; i < n; ++i) offer.Extensions.emplace_back(exts[i].extensionName);

  // Only the structures the device knows go into the query: the 1.3 one on a 1.3 device,
  // an extension's where it is offered.
  VkPhysicalDeviceFeatures2 f2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  // Pushes a structure onto the front of the pNext list: after robust and then f13 the query sees
  // f2, f13, robust. The structures are declared at function level because the list holds their
  // addresses until the query has run.
  auto chain = [&](auto* feature) {
    feature->pNext = f2.pNext;
    f2.pNext = feature;
  };
  VkPhysicalDeviceRobustness2FeaturesEXT robust{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT};
  VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  VkPhysicalDeviceDynamicRenderingFeaturesKHR dynamic{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES_KHR};
  VkPhysicalDeviceSynchronization2FeaturesKHR sync2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SYNCHRONIZATION_2_FEATURES_KHR};
  VkPhysicalDeviceExtendedDynamicStateFeaturesEXT state{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_FEATURES_EXT};
  if (HasExtension(offer.Extensions, VK_EXT_ROBUSTNESS_2_EXTENSION_NAME)) chain(&robust);
  // This is the version of the device itself, which can be lower than the one the instance asked
  // for.
  const bool core13 = props.apiVersion >= VK_API_VERSION_1_3;
  if (core13) {
    chain(&f13);
  } else {
    if (HasExtension(offer.Extensions, VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME)) chain(&dynamic);
    if (HasExtension(offer.Extensions, VK_KHR_SYNCHRONIZATION_2_EXTENSION_NAME)) chain(&sync2);
    if (HasExtension(offer.Extensions, VK_EXT_EXTENDED_DYNAMIC_STATE_EXTENSION_NAME)) chain(&state);
  }
  vkGetPhysicalDeviceFeatures2(pd, &f2);
  // The structures start zeroed apart from their type, so one that was left out of the chain gives
  // false here.
  offer.DynamicRendering = core13 ? f13.dynamicRendering : dynamic.dynamicRendering;
  offer.Synchronization2 = core13 ? f13.synchronization2 : sync2.synchronization2;
  // Extended dynamic state became a mandatory part of Vulkan 1.3 without a feature bit, so the
  // version alone answers for a 1.3 device.
  offer.ExtendedDynamicState = core13 || state.extendedDynamicState;
  offer.NullDescriptor = robust.nullDescriptor;
  offer.GeometryShader = f2.features.geometryShader;
  uint32_t family = 0;
  offer.GraphicsComputeQueue = FindQueueFamily(pd, &family);
  return offer;
}

namespace {

// For a refused device the queue family and swapchain fields keep their defaults and carry no
// information; look at the verdict first.
struct DeviceSupport {
  AdapterVerdict verdict;
  uint32_t queueFamily = 0;
  bool swapchain = false;
};

// Names a device passed over and why, once per process: the choice runs for every query
// and every device made.
void ReportRefusal(const std::string& name, const std::string& reason) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  const std::string line = "gpu: " + name + ": " + reason;
  std::lock_guard<std::mutex> lock(mutex);
  // The whole line is the key, so one device refused for two different reasons is named twice.
  // insert gives false in second for a line already printed.
  if (reported.insert(line).second) std::fprintf(stderr, "%s\n", line.c_str());
}

DeviceSupport CheckDevice(VkPhysicalDevice pd) {
  const AdapterOffer offer = DescribeDevice(pd);
  DeviceSupport s;
  s.verdict = CheckAdapter(offer);
  if (!s.verdict.Suitable) {
    ReportRefusal(offer.Name, s.verdict.Reason);
    return s;
  }
  // DescribeDevice ran the same search but kept just the yes or no; here the family's index is
  // kept for device creation.
  FindQueueFamily(pd, &s.queueFamily);
  s.swapchain = HasExtension(offer.Extensions, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  return s;
}

void FillAdapterInfo(VkPhysicalDevice pd, AdapterInfo* info) {
  VkPhysicalDeviceProperties props;
  vkGetPhysicalDeviceProperties(pd, &props);
  VkPhysicalDeviceMemoryProperties mem;
  vkGetPhysicalDeviceMemoryProperties(pd, &mem);
  info->Description = props.deviceName;
  info->VendorId = props.vendorID;
  info->DeviceId = props.deviceID;
  info->Software = props.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
  // Ends as the size of the largest device-local heap, not the sum: local heaps of 8 GiB and 256
  // MiB give 8 GiB. With no such heap it stays 0.
  info->DedicatedVideoMemory = 0;
  for (uint32_t i = 0; i < mem.memoryHeapCount; ++i)
    if ((mem.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) &&
        mem.memoryHeaps[i].size > info->DedicatedVideoMemory)
      info->DedicatedVideoMemory = mem.memoryHeaps[i].size;
}

// The physical device that device creation takes (gpu::ChooseAdapter over what
// CheckDevice finds); device null when none is suitable.
struct PhysicalChoice {
  VkPhysicalDevice device = VK_NULL_HANDLE;
  DeviceSupport support;
  bool software = false;
};

PhysicalChoice ChoosePhysicalDevice(VkInstance instance) {
  uint32_t n = 0;
  vkEnumeratePhysicalDevices(instance, &n, nullptr);
  std::vector<VkPhysicalDevice> devices(n);
  vkEnumeratePhysicalDevices(instance, &n, devices.data());
  // The second call writes back how many handles it filled in, which can be fewer than the first
  // call announced.
  devices.resize(n);

  std::vector<DeviceSupport> supports;
  std::vector<AdapterCandidate> candidates;
  // Refused devices are entered too, so that one index means the same device in devices, supports
  // and candidates.
  for (VkPhysicalDevice pd : devices) {
    supports.push_back(CheckDevice(pd));
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(pd, &props);
    candidates.push_back({supports.back().verdict.Suitable, props.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU});
  }
  const int index = ChooseAdapter(candidates);
  // The empty choice has a null device, which is what the callers test for.
  if (index < 0) return {};
  const size_t i = static_cast<size_t>(index);
  return {devices[i], supports[i], candidates[i].Software};
}

// An instance for looking at the physical devices only: no layers, no extensions.
VkInstance CreateQueryInstance() {
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo ci{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ci.pApplicationInfo = &app;
  VkInstance instance = VK_NULL_HANDLE;
  if (vkCreateInstance(&ci, nullptr, &instance) != VK_SUCCESS) return VK_NULL_HANDLE;
  // Comes after creation, since that is what loads the drivers, and before the callers destroy
  // this short-lived instance, which would let them be unloaded.
  PinLoadedDrivers();
  // Programs ask about the adapter before they open windows or dialogs, which start
  // threads: an inline lane's instance is made here while that is still safe.
  ThreadlessInstance::PrepareFor(ChoosePhysicalDevice(instance).device, EnvFlag("VORTEX_GPU_VALIDATION"));
  return instance;
}

}  // namespace

// A missing validation layer or missing surface extensions do not make this fail; the result flags
// tell what was obtained. The sink has to outlive the instance. DestroyVkInstance takes back both
// handles.
HRESULT CreateVkInstance(bool surfaces, bool validation, ValidationSink* sink, VkInstance* instance,
                         VkDebugUtilsMessengerEXT* messenger, bool* surfacesEnabled, bool* validating) {
  *instance = VK_NULL_HANDLE;
  *messenger = VK_NULL_HANDLE;
  *surfacesEnabled = *validating = false;
  uint32_t n = 0;
  if (vkEnumerateInstanceExtensionProperties(nullptr, &n, nullptr) != VK_SUCCESS)
    return DXGI_ERROR_UNSUPPORTED;
  std::vector<VkExtensionProperties> exts(n);
  vkEnumerateInstanceExtensionProperties(nullptr, &n, exts.data());

  std::vector<const char*> enabled;
  if (surfaces) {
    // Every windowing system's surface extension the loader offers, so a window of any
    // of them can get a surface later without knowing it now.
    for (const char* name : {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_KHR_xcb_surface",
                             "VK_KHR_wayland_surface"})
      if (HasInstanceExtension(exts, name)) enabled.push_back(name);
    *surfacesEnabled = !enabled.empty() && std::strcmp(enabled[0], "VK_KHR_surface") == 0;
  }

  bool haveLayer = false;
  if (validation) {
    uint32_t ln = 0;
    vkEnumerateInstanceLayerProperties(&ln, nullptr);
    std::vector<VkLayerProperties> layers(ln);
    vkEnumerateInstanceLayerProperties(&ln, layers.data());
    for (const auto& l : layers)
      if (std::strcmp(l.layerName, kValidationLayer) == 0) haveLayer = true;
    if (!haveLayer) sink->AddValidationMessage("validation requested but the validation layer is not installed");
    // The layer is used only together with debug utils, because the messages reach the sink
    // through that extension.
    if (haveLayer && HasInstanceExtension(exts, VK_EXT_DEBUG_UTILS_EXTENSION_NAME))
      enabled.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    else
      haveLayer = false;
  }

  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "vortex";
  app.pEngineName = "vortex";
  app.apiVersion = VK_API_VERSION_1_3;

  VkInstanceCreateInfo ci{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ci.pApplicationInfo = &app;
  ci.enabledExtensionCount = static_cast<uint32_t>(enabled.size());
  ci.ppEnabledExtensionNames = enabled.data();

  // Filled in either way but linked into ci only when the layer is on. These structures point at
  // each other and must live until vkCreateInstance returns.
  VkValidationFeatureEnableEXT features[] = {VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT};
  VkValidationFeaturesEXT vf{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
  vf.enabledValidationFeatureCount = 1;
  vf.pEnabledValidationFeatures = features;
  VkDebugUtilsMessengerCreateInfoEXT mi{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
  mi.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                       VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  mi.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
  mi.pfnUserCallback = OnDebugMessage;
  // Stored as a ValidationSink pointer because OnDebugMessage casts the void pointer back to
  // exactly that type; a pointer to a derived class could have another address.
  mi.pUserData = sink;
  if (haveLayer) {
    ci.enabledLayerCount = 1;
    ci.ppEnabledLayerNames = &kValidationLayer;
    vf.pNext = &mi;  // also catches messages of instance creation itself
    ci.pNext = &vf;
  }
  VkResult r = vkCreateInstance(&ci, nullptr, instance);
  if (r != VK_SUCCESS) return r == VK_ERROR_INCOMPATIBLE_DRIVER ? DXGI_ERROR_UNSUPPORTED : ToHResult(r);

  PinLoadedDrivers();
  if (haveLayer) {
    // The copy of mi chained into ci covers just the creation and destruction of the instance, so
    // a messenger of its own is needed for the calls in between. It is an extension function and
    // has to be looked up through the instance.
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(*instance, "vkCreateDebugUtilsMessengerEXT"));
    if (create) create(*instance, &mi, nullptr, messenger);
  }
  *validating = haveLayer;
  return S_OK;
}

// The messenger belongs to the instance and goes first. Either handle may be null. Destroying the
// instance can still report messages, so the sink must be alive until this returns.
void DestroyVkInstance(VkInstance instance, VkDebugUtilsMessengerEXT messenger) {
  if (messenger) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(instance, messenger, nullptr);
  }
  if (instance) vkDestroyInstance(instance, nullptr);
}

// Takes the first family that can do both graphics and compute; when there is none, *family is
// left as it was.
bool FindQueueFamily(VkPhysicalDevice pd, uint32_t* family) {
  uint32_t qn = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(pd, &qn, nullptr);
  std::vector<VkQueueFamilyProperties> qf(qn);
  vkGetPhysicalDeviceQueueFamilyProperties(pd, &qn, qf.data());
  for (uint32_t i = 0; i < qn; ++i) {
    const VkQueueFlags need = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
    // Both bits must be present. Graphics is 1 and compute 2, so need is 3: flags 6 (compute,
    // transfer) leave 2 and are passed over, flags 7 leave 3 and match.
    if ((qf[i].queueFlags & need) == need) {
      *family = i;
      return true;
    }
  }
  return false;
}

HRESULT DeviceImpl::CreateInstance(const DeviceCreateInfo& info) {
  // Asked for by the user rather than by a test that collects them: they are shown.
  m_printMessages = EnvFlag("VORTEX_GPU_VALIDATION");
  // m_printMessages is set before this call because messages can already arrive during it. The
  // environment flag turns validation on even when info does not ask for it.
  return CreateVkInstance(info.EnableWindowSurfaces, info.EnableValidation || m_printMessages, this, &m_instance,
                          &m_messenger, &m_caps.surfaces, &m_validating);
}

// Needs CreateInstance to have run: it uses m_instance and the surfaces capability set there.
HRESULT DeviceImpl::PickPhysicalDevice() {
  const PhysicalChoice choice = ChoosePhysicalDevice(m_instance);
  if (!choice.device) return DXGI_ERROR_UNSUPPORTED;
  m_physical = choice.device;
  m_queueFamily = choice.support.queueFamily;
  // A swapchain needs the device's extension as well as the instance's surface support.
  m_caps.swapchain = choice.support.swapchain && m_caps.surfaces;
  m_caps.software = choice.software;
  FillAdapterInfo(m_physical, &m_adapter);
  if (choice.software) {
    std::fprintf(stderr, "gpu: no suitable hardware Vulkan device; using the CPU device (%s)\n",
                 m_adapter.Description.c_str());
  }
  vkGetPhysicalDeviceMemoryProperties(m_physical, &m_memProps);
  return S_OK;
}

void DeviceImpl::AddValidationMessage(std::string message) {
  g_validationMessages.fetch_add(1, std::memory_order_relaxed);
  if (m_printMessages) std::fprintf(stderr, "gpu: validation: %s\n", message.c_str());
  {
    std::lock_guard<std::mutex> lock(m_messagesMutex);
    m_messages.push_back(message);
  }
  // Called after the lock is released, so the callback may read or clear the messages without
  // deadlocking. The new message is already in the list by then, unless another thread cleared it.
  if (m_onMessage) m_onMessage(message.c_str());
}

std::vector<std::string> DeviceImpl::GetValidationMessages() const {
  // The list is copied under the lock, so the caller's copy is unaffected by messages that arrive
  // later.
  std::lock_guard<std::mutex> lock(m_messagesMutex);
  return m_messages;
}

// Empties this device's list; the process-wide count keeps its value.
void DeviceImpl::ClearValidationMessages() {
  std::lock_guard<std::mutex> lock(m_messagesMutex);
  m_messages.clear();
}

}  // namespace gpu::vk

namespace gpu {

uint64_t ValidationMessagesReported() { return vk::g_validationMessages.load(std::memory_order_relaxed); }

// The index follows Vulkan's own enumeration order and includes devices that CheckDevice would
// refuse. A caller can count up from 0 until DXGI_ERROR_NOT_FOUND: with two devices, index 2 gives
// it.
HRESULT GetAdapterInfo(uint32_t index, AdapterInfo* info) {
  if (!info) return E_INVALIDARG;
  VkInstance instance = vk::CreateQueryInstance();
  if (!instance) return DXGI_ERROR_UNSUPPORTED;
  uint32_t n = 0;
  vkEnumeratePhysicalDevices(instance, &n, nullptr);
  std::vector<VkPhysicalDevice> devices(n);
  vkEnumeratePhysicalDevices(instance, &n, devices.data());
  HRESULT hr = DXGI_ERROR_NOT_FOUND;
  if (index < n) {
    vk::FillAdapterInfo(devices[index], info);
    hr = S_OK;
  }
  // Physical device handles end with their instance, so info has to be filled before this.
  vkDestroyInstance(instance, nullptr);
  return hr;
}

// Uses the same choice as PickPhysicalDevice, so it describes the device that CreateDevice would
// take.
HRESULT GetPreferredAdapterInfo(AdapterInfo* info) {
  if (!info) return E_INVALIDARG;
  VkInstance instance = vk::CreateQueryInstance();
  if (!instance) return DXGI_ERROR_UNSUPPORTED;
  const vk::PhysicalChoice choice = vk::ChoosePhysicalDevice(instance);
  if (choice.device) vk::FillAdapterInfo(choice.device, info);
  vkDestroyInstance(instance, nullptr);
  // The handle is merely compared with null here; it can no longer be passed to Vulkan.
  return choice.device ? S_OK : DXGI_ERROR_UNSUPPORTED;
}

// The context is optional, the device is not. Both outputs are cleared before the work starts, so
// a failed Init leaves them null.
HRESULT CreateDevice(const DeviceCreateInfo& info, Device** device, DeviceContext** context) {
  if (!device) return E_INVALIDARG;
  *device = nullptr;
  if (context) *context = nullptr;
  auto* impl = new vk::DeviceImpl();
  HRESULT hr = impl->Init(info);
  if (FAILED(hr)) {
    impl->Release();
    return hr;
  }
  *device = impl;
  if (context) *context = impl->GetImmediateContext();
  return S_OK;
}

}  // namespace gpu
