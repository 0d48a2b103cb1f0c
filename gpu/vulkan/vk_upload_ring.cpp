/*
 * Serves each request from the chunk under a cursor of chunk index and bytes used, moves on when
 * the request does not fit, and gets another chunk from the source after the last one. Init must
 * come first, as it supplies the source and the alignment. Reset only rewinds the cursor, so later
 * slices overwrite the earlier ones.
 */
#include "gpu/vulkan/vk_upload_ring.h"

namespace gpu::vk {

UploadRing::~UploadRing() { Destroy(); }

void UploadRing::Init(RawBufferSource* source, VkDeviceSize alignment) {
  m_source = source;
  m_alignment = alignment;
}

bool UploadRing::Allocate(VkDeviceSize size, RingSlice* out) {
  // Division also handles alignments that are not powers of two: 300 bytes at 256 become 512.
  const VkDeviceSize aligned = (size + m_alignment - 1) / m_alignment * m_alignment;
  while (m_current < m_chunks.size()) {
    Chunk& c = m_chunks[m_current];
    const VkDeviceSize start = (m_used + m_alignment - 1) / m_alignment * m_alignment;
    if (start + aligned <= c.size) {
      out->buffer = c.buffer;
      out->offset = start;
      out->data = static_cast<uint8_t*>(c.memory.mapped) + start;
      m_used = start + aligned;
      return true;
    }
    ++m_current;
    m_used = 0;
  }
  // Out of room: a new chunk, kept for every later frame (steady state stops growing).
  Chunk c;
  c.size = aligned > kChunkSize ? aligned : kChunkSize;
  const VkBufferUsageFlags usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT |
                                   VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
                                   VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  if (FAILED(m_source->CreateRawBuffer(c.size, usage, true, &c.buffer, &c.memory))) return false;
  m_chunks.push_back(c);
  m_current = m_chunks.size() - 1;
  m_used = 0;
  // Recurses once at most, as the new chunk holds at least the aligned size.
  return Allocate(size, out);
}

void UploadRing::Reset() {
  m_current = 0;
  m_used = 0;
}

void UploadRing::Destroy() {
  if (!m_source) return;
  for (Chunk& c : m_chunks) m_source->DestroyRawBuffer(c.buffer, c.memory);
  m_chunks.clear();
  m_source = nullptr;
}

}  // namespace gpu::vk
