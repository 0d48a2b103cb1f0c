// Blocks per memory type, first-fit ranges in each, host blocks both lanes import.
#include "gpu/vulkan/vk_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "gpu/vulkan/vk_inline_lane.h"

namespace gpu::vk {

namespace {
// Size of a host block and the ceiling for device blocks. AllocateIn gives a block of its own to a
// request above half the pool's block size, so with full blocks that starts just past 32 MiB.
constexpr VkDeviceSize kBlockSize = VkDeviceSize{64} << 20;
constexpr VkDeviceSize kMinBlockSize = VkDeviceSize{4} << 20;
constexpr VkDeviceSize kPageSize = 4096;  // mmap's alignment: at least the CPU driver's import alignment

// Rounds by division, so `a` need not be a power of two but must not be zero. AlignUp(5000, 4096)
// is 9095 / 4096 * 4096 = 8192.
VkDeviceSize AlignUp(VkDeviceSize v, VkDeviceSize a) { return (v + a - 1) / a * a; }
}  // namespace

// One VkDeviceMemory and the record of its unused bytes. At most one of `mapped` and `host` is
// set, and `pool` leads Free and Release back to the list that owns the block.
struct MemoryBlock {
  MemoryPool* pool = nullptr;
  struct Range {
    VkDeviceSize offset, size;
  };
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceMemory laneMemory = VK_NULL_HANDLE;  // host blocks: the same bytes on the inline lane
  VkDeviceSize size = 0;
  uint8_t* mapped = nullptr;
  uint8_t* host = nullptr;
  // Host blocks start as zeros (fresh pages); below this mark a range may hold a former
  // resource's bytes and is zeroed when handed out again.
  VkDeviceSize touched = 0;
  std::vector<Range> free;  // sorted by offset, never adjacent
  uint32_t live = 0;
  bool dedicated = false;
};

// Blocks whose ranges are interchangeable. They are held by pointer, so the block in a Memory
// stays valid while the vector grows.
struct MemoryPool {
  uint32_t type = 0;      // device pools
  uint32_t typeBits = 0;  // host pools: what their resources accept
  MemoryAllocator::Kind kind = MemoryAllocator::Kind::Linear;
  bool host = false;
  bool mapped = false;
  std::vector<std::unique_ptr<MemoryBlock>> blocks;
};

MemoryAllocator::MemoryAllocator() = default;
MemoryAllocator::~MemoryAllocator() { Destroy(); }

void MemoryAllocator::Init(VkDevice device, const VkPhysicalDeviceMemoryProperties& props) {
  m_device = device;
  m_props = props;
}

// Host pools are told apart by typeBits and device pools by type; the callers pass 0 for the one
// not compared. Pools last until Destroy, so the pool pointer in a block stays valid.
MemoryPool* MemoryAllocator::PoolFor(uint32_t type, uint32_t typeBits, Kind kind, bool host, bool mapped) {
  for (const auto& p : m_pools)
    if (p->kind == kind && p->host == host && p->mapped == mapped &&
        (host ? p->typeBits == typeBits : p->type == type))
      return p.get();
  auto p = std::make_unique<MemoryPool>();
  p->type = type;
  p->typeBits = typeBits;
  p->kind = kind;
  p->host = host;
  p->mapped = mapped;
  m_pools.push_back(std::move(p));
  return m_pools.back().get();
}

// A small heap (a 256 MiB window of video memory the host sees) gets smaller blocks.
VkDeviceSize MemoryAllocator::BlockSize(const MemoryPool& pool) const {
  if (pool.host) return kBlockSize;
  const VkDeviceSize heap = m_props.memoryHeaps[m_props.memoryTypes[pool.type].heapIndex].size;
  // A 256 MiB heap gives 32 MiB blocks; 1 GiB would give 128 and is cut to 64, and 16 MiB would
  // give 2 and is raised to 4.
  return std::clamp(heap / 8, kMinBlockSize, kBlockSize);
}

// The block joins its pool as the last step, so a failure leaves the pool as it was. MemoryBlock
// has no destructor that frees anything, so a failing path must give back its pages or memory by
// hand.
HRESULT MemoryAllocator::NewBlock(MemoryPool* pool, VkDeviceSize size, bool dedicated, MemoryBlock** out) {
  auto block = std::make_unique<MemoryBlock>();
  block->pool = pool;
  block->dedicated = dedicated;
  if (pool->host) {
    size = AlignUp(size, kPageSize);
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return E_OUTOFMEMORY;
    block->host = static_cast<uint8_t*>(p);
    block->size = size;
    const HRESULT hr = ImportHostMemory(m_device, p, size, pool->typeBits, &block->memory);
    if (FAILED(hr)) {
      munmap(p, size);
      return hr;
    }
  } else {
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = size;
    ai.memoryTypeIndex = pool->type;
    VkResult r = vkAllocateMemory(m_device, &ai, nullptr, &block->memory);
    if (r != VK_SUCCESS) return ToHResult(r);
    block->size = size;
    // Vulkan lets a memory object be mapped only once at a time, so the whole block is mapped here
    // and its ranges point into that mapping.
    if (pool->mapped) {
      void* p = nullptr;
      if ((r = vkMapMemory(m_device, block->memory, 0, VK_WHOLE_SIZE, 0, &p)) != VK_SUCCESS) {
        vkFreeMemory(m_device, block->memory, nullptr);
        return ToHResult(r);
      }
      block->mapped = static_cast<uint8_t*>(p);
    }
  }
  block->free.push_back({0, block->size});
  *out = block.get();
  pool->blocks.push_back(std::move(block));
  return S_OK;
}

namespace {
// First fit: the offset of a range of `size` at `alignment` in `block`, and takes it.
bool Take(MemoryBlock* block, VkDeviceSize size, VkDeviceSize alignment, VkDeviceSize* offset) {
  for (size_t i = 0; i < block->free.size(); ++i) {
    MemoryBlock::Range& r = block->free[i];
    // Padding for alignment comes out of the range too. From a free range at 100 of size 400,
    // taking 200 at alignment 256 starts at 256 and ends at 456; 156 bytes stay free before it and
    // 44 after.
    const VkDeviceSize start = AlignUp(r.offset, alignment);
    if (start + size > r.offset + r.size) continue;
    const MemoryBlock::Range after{start + size, r.offset + r.size - (start + size)};
    const VkDeviceSize before = start - r.offset;
    if (before) {
      // `r` must be shrunk before the insert, which can move the vector's storage and leave the
      // reference dangling.
      r.size = before;
      if (after.size) block->free.insert(block->free.begin() + static_cast<std::ptrdiff_t>(i) + 1, after);
    } else if (after.size) {
      r = after;
    } else {
      block->free.erase(block->free.begin() + static_cast<std::ptrdiff_t>(i));
    }
    *offset = start;
    return true;
  }
  return false;
}
}  // namespace

HRESULT MemoryAllocator::Allocate(const VkMemoryRequirements& req, uint32_t type, Kind kind, bool mapped,
                                  Memory* out) {
  // A type the host cannot see falls back to the unmapped pool, and `out->mapped` stays null.
  mapped = mapped && (m_props.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
  return AllocateIn(PoolFor(type, 0, kind, false, mapped), req, out);
}

HRESULT MemoryAllocator::AllocateHost(const VkMemoryRequirements& req, Kind kind, Memory* out) {
  return AllocateIn(PoolFor(0, req.memoryTypeBits, kind, true, false), req, out);
}

HRESULT MemoryAllocator::AllocateIn(MemoryPool* pool, const VkMemoryRequirements& req, Memory* out) {
  *out = {};
  const VkDeviceSize size = std::max<VkDeviceSize>(req.size, 1);
  const VkDeviceSize alignment = std::max<VkDeviceSize>(req.alignment, 1);
  const VkDeviceSize blockSize = BlockSize(*pool);
  MemoryBlock* block = nullptr;
  VkDeviceSize offset = 0;
  if (size > blockSize / 2) {
    // A large resource gets a block of its own, freed with it.
    const HRESULT hr = NewBlock(pool, size, true, &block);
    if (FAILED(hr)) return hr;
    // The one resource owns the whole block from offset 0, so nothing is left to hand out.
    block->free.clear();
  } else {
    for (const auto& b : pool->blocks)
      if (!b->dedicated && Take(b.get(), size, alignment, &offset)) {
        block = b.get();
        break;
      }
    if (!block) {
      const HRESULT hr = NewBlock(pool, blockSize, false, &block);
      if (FAILED(hr)) return hr;
      // This cannot fail: the size is at most half of an empty block, and offset 0 suits any
      // alignment.
      Take(block, size, alignment, &offset);
    }
  }
  ++block->live;
  out->memory = block->memory;
  out->offset = offset;
  out->size = size;
  out->block = block;
  if (block->mapped) out->mapped = block->mapped + offset;
  if (block->host) {
    out->host = block->host + offset;
    // Only bytes below the mark need clearing. With `touched` at 1000, a range at 800 of size 500
    // gets its first 200 bytes zeroed, and the mark then moves to 1300.
    if (offset < block->touched) std::memset(out->host, 0, std::min(size, block->touched - offset));
    block->touched = std::max(block->touched, offset + size);
  }
  return S_OK;
}

// Takes the Memory as AllocateIn filled it, once per allocation, since the count and the free list
// are updated from it directly.
void MemoryAllocator::Free(const Memory& m) {
  MemoryBlock* block = m.block;
  if (!block) return;
  if (--block->live == 0 && block->dedicated) {
    Release(block);
    return;
  }
  // Back into the sorted list, merged with its neighbours.
  std::vector<MemoryBlock::Range>& f = block->free;
  auto it = std::lower_bound(f.begin(), f.end(), m.offset,
                             [](const MemoryBlock::Range& r, VkDeviceSize o) { return r.offset < o; });
  it = f.insert(it, {m.offset, m.size});
  // The next range is merged first, which keeps `it` valid for the merge with the previous one.
  // Returning 100..300 between free 0..100 and 300..400 makes 100..400, then 0..400.
  if (it + 1 != f.end() && it->offset + it->size == (it + 1)->offset) {
    it->size += (it + 1)->size;
    f.erase(it + 1);
  }
  if (it != f.begin() && (it - 1)->offset + (it - 1)->size == it->offset) {
    (it - 1)->size += it->size;
    f.erase(it);
  }
  if (block->live) return;
  // An empty block stays for the next resource unless its pool has another empty one:
  // freeing and soon allocating again costs more than holding it.
  for (const auto& b : block->pool->blocks)
    if (b.get() != block && !b->dedicated && b->live == 0) {
      // Release erases from the vector this loop walks, so the return must follow at once. A pool
      // thus keeps at most one empty shared block.
      Release(block);
      return;
    }
}

VkDeviceMemory MemoryAllocator::LaneMemory(const Memory& m, uint32_t typeBits) {
  MemoryBlock* block = m.block;
  if (!block || !block->host || !m_lane) return VK_NULL_HANDLE;
  // The import covers the whole block, so later ranges of it reuse the same lane memory.
  if (!block->laneMemory) ImportHostMemory(m_lane, block->host, block->size, typeBits, &block->laneMemory);
  return block->laneMemory;
}

void MemoryAllocator::Release(MemoryBlock* block) {
  // Both imports must be freed before munmap, because Vulkan needs imported pages to stay valid as
  // long as the memory object. The erase at the end destroys `block` itself.
  if (block->laneMemory) vkFreeMemory(m_lane, block->laneMemory, nullptr);
  if (block->memory) vkFreeMemory(m_device, block->memory, nullptr);
  if (block->host) munmap(block->host, block->size);
  std::vector<std::unique_ptr<MemoryBlock>>& blocks = block->pool->blocks;
  blocks.erase(std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.get() == block; }));
}

void MemoryAllocator::Destroy() {
  // Release removes the block from this vector, which is what ends the loop. A second call, as
  // from the destructor, finds no pools.
  for (const auto& p : m_pools)
    while (!p->blocks.empty()) Release(p->blocks.back().get());
  m_pools.clear();
}

size_t MemoryAllocator::BlockCount() const {
  size_t n = 0;
  for (const auto& p : m_pools) n += p->blocks.size();
  return n;
}

}  // namespace gpu::vk
