#pragma once
// Per-frame upload memory: host-visible chunks handed out front to back. A frame's ring
// is reset once the GPU has finished that frame, so steady-state use allocates nothing.
#include <cstdint>
#include <vector>

#include "gpu/vulkan/vk_common.h"
#include "gpu/vulkan/vk_resources.h"

namespace gpu::vk {

struct RingSlice {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceSize offset = 0;
  uint8_t* data = nullptr;
};

class UploadRing {
public:
  static constexpr VkDeviceSize kChunkSize = 4u << 20;

  UploadRing() = default;
  UploadRing(const UploadRing&) = delete;
  UploadRing& operator=(const UploadRing&) = delete;
  ~UploadRing();

  void Init(RawBufferSource* source, VkDeviceSize alignment);
  // `size` bytes aligned to the ring's alignment; false only when memory runs out.
  bool Allocate(VkDeviceSize size, RingSlice* out);
  // Makes all memory available again (the frame that used it has completed).
  void Reset();
  void Destroy();

private:
  struct Chunk {
    VkBuffer buffer = VK_NULL_HANDLE;
    Memory memory;
    VkDeviceSize size = 0;
  };
  RawBufferSource* m_source = nullptr;
  VkDeviceSize m_alignment = 256;
  std::vector<Chunk> m_chunks;
  size_t m_current = 0;
  VkDeviceSize m_used = 0;
};

}  // namespace gpu::vk
