#pragma once
// Sub-allocation of device memory. Drivers cap the count of allocations and pay for each
// one, so resources share large blocks per memory type instead of an allocation each; on
// a device with an inline lane the blocks are host memory of ours that both lanes import
// once, and a resource's range in a block means the same bytes on either lane.
#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/vulkan/vk_common.h"

namespace gpu::vk {

struct MemoryBlock;
struct MemoryPool;

// A resource's range of a block; `mapped` points at the range in host-visible memory,
// `host` at the range in a host block (inline lane).
struct Memory {
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize offset = 0;
  VkDeviceSize size = 0;
  void* mapped = nullptr;
  void* host = nullptr;
  MemoryBlock* block = nullptr;
};

class MemoryAllocator {
public:
  // Buffers and images never share a block, so bufferImageGranularity never applies.
  enum class Kind : uint8_t { Linear, Optimal };

  MemoryAllocator();
  MemoryAllocator(const MemoryAllocator&) = delete;
  MemoryAllocator& operator=(const MemoryAllocator&) = delete;
  ~MemoryAllocator();

  void Init(VkDevice device, const VkPhysicalDeviceMemoryProperties& props);
  // The inline lane's device: host blocks are imported there too, on first use.
  void SetLane(VkDevice lane) { m_lane = lane; }

  // A range for `req` in memory of `type`, mapped when `mapped` (of a host-visible type).
  // Mapped and unmapped ranges never share a block: tools read what a mapping shows.
  HRESULT Allocate(const VkMemoryRequirements& req, uint32_t type, Kind kind, bool mapped, Memory* out);
  // A range for `req` in a host block both lanes can import; it reads as zeros.
  HRESULT AllocateHost(const VkMemoryRequirements& req, Kind kind, Memory* out);
  // Returns a range; the device must be done with it. A null range is ignored.
  void Free(const Memory& memory);
  // The inline lane's memory over the host block of `memory`; null when it cannot be.
  VkDeviceMemory LaneMemory(const Memory& memory, uint32_t typeBits);
  // Releases every block (at device destruction, after every resource has gone).
  void Destroy();

  // Device memory objects held now, for tests and measurements.
  size_t BlockCount() const;

private:
  MemoryPool* PoolFor(uint32_t type, uint32_t typeBits, Kind kind, bool host, bool mapped);
  HRESULT AllocateIn(MemoryPool* pool, const VkMemoryRequirements& req, Memory* out);
  HRESULT NewBlock(MemoryPool* pool, VkDeviceSize size, bool dedicated, MemoryBlock** out);
  void Release(MemoryBlock* block);
  VkDeviceSize BlockSize(const MemoryPool& pool) const;

  VkDevice m_device = VK_NULL_HANDLE;
  VkDevice m_lane = VK_NULL_HANDLE;
  VkPhysicalDeviceMemoryProperties m_props{};
  std::vector<std::unique_ptr<MemoryPool>> m_pools;
};

}  // namespace gpu::vk
