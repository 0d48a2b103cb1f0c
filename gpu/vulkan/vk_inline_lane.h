#pragma once
// The CPU device's inline lane. The CPU driver wakes and joins one rasterizer thread per
// core for every pass, which costs ten times the work of a pass into an 80 x 45 target;
// the chains of small targets are mostly such passes. The driver reads its thread count
// from the environment when an instance enumerates its devices (and starts the threads
// with the first logical device), so this lane's device lives on an instance enumerated
// while the environment said to start none: a pass recorded here is drawn on the queue's
// own thread. Textures and buffers live in host memory of ours that both devices import
// (same driver, same creation parameters, so the same bytes mean the same texels), and
// every object gets its handles here the first time a pass on this lane uses it. The
// context orders the lanes' work by waiting on the host at each hand-over
// (vk_context_sync.cpp).
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gpu/vulkan/vk_common.h"
#include "gpu/vulkan/vk_resources.h"

namespace gpu::vk {

class DeviceImpl;
struct PipelineLayout;

// Imports a host block as device memory of a type in `typeBits`.
HRESULT ImportHostMemory(VkDevice device, void* host, VkDeviceSize size, uint32_t typeBits, VkDeviceMemory* out);

// The CPU driver's instance whose devices start no rasterizer threads, one with and one
// without the validation layer, each kept for the life of the process and shared by every
// lane. Setting the environment races with any other thread that reads it (the drivers'
// and the toolkits' threads do), so an instance is made only while the calling thread is
// the process's only one: in practice the gpu layer's first look at the devices (the
// adapter query programs make before any window or dialog, a test's first device). A
// program that starts threads before that runs without a lane.
class ThreadlessInstance final : public ValidationSink {
public:
  // The instance for `validating`, made now if it can be; null when it cannot.
  static ThreadlessInstance* Get(bool validating);
  // Makes the instance a device on `chosen` would want, while that is still possible.
  static void PrepareFor(VkPhysicalDevice chosen, bool validating);
  ~ThreadlessInstance();

  // A device of this instance that is the same as `main`; null when there is none.
  VkPhysicalDevice Find(VkPhysicalDevice main) const;
  // A lane's device sends this instance's validation messages to `sink` while attached;
  // those that came with none attached go to the next that attaches.
  void Attach(ValidationSink* sink);
  void Detach(ValidationSink* sink);
  void AddValidationMessage(std::string message) override;

private:
  ThreadlessInstance() = default;

  VkInstance m_instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT m_messenger = VK_NULL_HANDLE;
  std::vector<VkPhysicalDevice> m_devices;
  std::mutex m_mutex;
  std::vector<ValidationSink*> m_sinks;
  std::vector<std::string> m_pending;
};

class InlineLane final : public RawBufferSource {
public:
  // Whether the main device should get an inline lane: the CPU driver, with host-memory
  // import and timeline semaphores, VORTEX_GPU_INLINE not "0", and the process not told
  // to start no rasterizer threads at all.
  static bool Wanted(VkPhysicalDevice main);
  // Null when the lane cannot be made; the device then runs everything itself.
  static std::unique_ptr<InlineLane> Create(DeviceImpl* main, ThreadlessInstance* instance);
  ~InlineLane() override;

  VkDevice vkDevice() const override { return m_device; }
  HRESULT CreateRawBuffer(VkDeviceSize size, VkBufferUsageFlags usage, bool hostVisible, VkBuffer* buffer,
                          Memory* memory) override;
  void DestroyRawBuffer(VkBuffer buffer, const Memory& memory) override;
  VkQueue queue() const { return m_queue; }
  uint32_t queueFamily() const { return m_queueFamily; }
  const Vk13Functions& vk13() const { return m_vk13; }

  // Each makes the object's handles on this lane if it has none yet; false when that is
  // not possible (a resource outside host memory), and the pass then stays on the main lane.
  bool Twin(TextureImpl* texture);
  bool Twin(BufferImpl* buffer);
  bool Twin(SRVImpl* view);
  bool Twin(RTVImpl* view);
  bool Twin(DSVImpl* view);
  bool Twin(SamplerImpl* sampler);
  bool Twin(ShaderCore* shader);
  bool Twin(PipelineLayout* layout);
  void DestroyTwin(PipelineLayout* layout);

  // Destroys a handle of this lane now (the device's deferred destruction calls it).
  void Destroy(VkObjectType type, uint64_t handle);

private:
  InlineLane() = default;
  // This lane's memory over a resource's host block (bound at the resource's offset);
  // null when it cannot be.
  VkDeviceMemory ImportShared(const Memory& shared, const VkMemoryRequirements& req);
  bool ViewTwin(TextureImpl* texture, const ViewShape& shape, VkImageView* view);

  ThreadlessInstance* m_instance = nullptr;
  DeviceImpl* m_main = nullptr;
  VkPhysicalDevice m_physical = VK_NULL_HANDLE;
  VkDevice m_device = VK_NULL_HANDLE;
  VkQueue m_queue = VK_NULL_HANDLE;
  uint32_t m_queueFamily = 0;
  Vk13Functions m_vk13;
  VkPhysicalDeviceMemoryProperties m_memProps{};
};

}  // namespace gpu::vk
