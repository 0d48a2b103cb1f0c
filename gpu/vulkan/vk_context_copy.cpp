// CPU access and copies: Map/Unmap, UpdateSubresource, CopyResource, mip generation and
// read-back of textures for tests and capture.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu/vulkan/vk_context.h"

namespace gpu::vk {

namespace {

// Widens a 16-bit half to float: 1 sign, 5 exponent and 10 mantissa bits. 0x3C00 has exponent 15
// and mantissa 0, so the implicit bit gives 0x400 * 2^(15-25) = 1.0. The sign is applied last, so
// negative zero and negative infinity keep theirs.
float HalfToFloat(uint16_t h) {
  const uint32_t sign = (h >> 15) & 1, exp = (h >> 10) & 0x1F, mant = h & 0x3FF;
  float v;
  // Zero and subnormals have no implicit bit and step in units of 2^-24.
  if (exp == 0) v = std::ldexp(static_cast<float>(mant), -24);
  else if (exp == 31) v = mant ? NAN : INFINITY;
  else v = std::ldexp(static_cast<float>(mant | 0x400), static_cast<int>(exp) - 25);
  return sign ? -v : v;
}

// Clamps to 0..1 and rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128.
uint8_t ToUnorm8(float f) {
  // Written as a negated test so that NaN also becomes 0; converting NaN to an integer is
  // undefined.
  if (!(f > 0.0f)) return 0;
  if (f >= 1.0f) return 255;
  return static_cast<uint8_t>(f * 255.0f + 0.5f);
}

}  // namespace

// ---- Map / Unmap ----

HRESULT ContextImpl::Map(Resource* resource, uint32_t subresource, MAP type, uint32_t, MappedSubresource* mapped) {
  // Counted and traced before validation, so rejected calls show up as well.
  ++m_counters.Maps;
  if (TraceEntry* e = Trace(Call::Map)) {
    e->extra = IdOf(resource);
    e->args[0] = type;
    e->args[1] = subresource;
  }
  if (!resource || !mapped) return E_INVALIDARG;
  *mapped = {};
  if (m_device->lost()) return DXGI_ERROR_DEVICE_REMOVED;
  if (resource->GetType() == RESOURCE_DIMENSION_BUFFER) {
    BufferImpl* b = Impl<BufferImpl>(resource);
    const uint32_t size = b->GetDesc().ByteWidth;
    if (subresource != 0) return E_INVALIDARG;
    // Dynamic buffers are written through the CPU shadow, so mapping them never waits for the GPU.
    // Both write modes hand out the same shadow with its earlier contents; the bytes reach a slice
    // in Unmap.
    if (b->IsDynamic()) {
      if (type != MAP_WRITE_DISCARD && type != MAP_WRITE_NO_OVERWRITE) return E_INVALIDARG;
      b->mapped = true;
      *mapped = {b->shadow.data(), size, size};
      return S_OK;
    }
    if (!b->IsStaging() || type == MAP_WRITE_DISCARD || type == MAP_WRITE_NO_OVERWRITE) return E_INVALIDARG;
    // A GPU write stamped with the current serial is still being recorded and has to be submitted
    // before it can be waited for; an older one only needs the wait. With m_serial 7 and
    // m_completed 5, a write in 7 submits, one in 6 waits and one in 5 maps at once.
    if (b->lastGpuWrite >= m_serial) SubmitAndWait();
    else if (b->lastGpuWrite > m_completed) WaitAll();
    b->mapped = true;
    *mapped = {b->memory.mapped, size, size};
    // The result of the wait above is not looked at; a device lost during it is reported through
    // this return value.
    return m_device->GetDeviceRemovedReason();
  }
  TextureImpl* t = Impl<TextureImpl>(resource);
  // Only staging textures have CPU-visible memory to hand out, and the discard and no-overwrite
  // modes belong to dynamic buffers.
  if (!t->IsStaging() || subresource >= t->SubresourceCount() || type == MAP_WRITE_DISCARD ||
      type == MAP_WRITE_NO_OVERWRITE)
    return E_INVALIDARG;
  if (t->lastGpuWrite >= m_serial) SubmitAndWait();
  else if (t->lastGpuWrite > m_completed) WaitAll();
  // Subresources count through the mips of one layer before the next: with 4 mips, subresource 6
  // is mip 2 of layer 1.
  const uint32_t mip = subresource % t->GetDesc().MipLevels;
  // Staging rows are tightly packed, so the pitch is that of the mip and not of the top level: at
  // 4 bytes per texel a 100 texel wide mip has a pitch of 400.
  const uint32_t pitch = t->MipWidth(mip) * GetFormatInfo(t->GetDesc().Format).bytes;
  *mapped = {static_cast<uint8_t*>(t->memory.mapped) + t->StagingOffset(subresource), pitch,
             pitch * t->MipHeight(mip)};
  return m_device->GetDeviceRemovedReason();
}

// Publishes what was written to a dynamic buffer since Map. Textures need no work here, and for a
// staging buffer only the flag is cleared, as its memory stays mapped.
void ContextImpl::Unmap(Resource* resource, uint32_t) {
  if (TraceEntry* e = Trace(Call::Unmap)) e->extra = IdOf(resource);
  if (!resource || resource->GetType() != RESOURCE_DIMENSION_BUFFER) return;
  BufferImpl* b = Impl<BufferImpl>(resource);
  // An Unmap without a matching Map must not cost a new slice.
  if (!b->mapped) return;
  b->mapped = false;
  if (!b->IsDynamic()) return;
  // A fresh slice per map: draws recorded earlier keep the slice they were given.
  b->DropSlices();
  EnsureSlice(b);
  // The bound pointers are unchanged, so only these bits tell the next draw or dispatch that the
  // buffer now lives at another slice. They are set without checking where, or whether, the buffer
  // is bound.
  m_dirty |= kDirtyDescriptors | kDirtyComputeDescriptors | kDirtyVertexBuffers | kDirtyIndexBuffer;
}

// ---- UpdateSubresource ----

void ContextImpl::UpdateSubresource(Resource* dst, uint32_t subresource, const Box* box, const void* data,
                                    uint32_t rowPitch, uint32_t) {
  if (TraceEntry* e = Trace(Call::UpdateSubresource)) {
    e->extra = IdOf(dst);
    e->args[0] = subresource;
  }
  // Everything past this point may record commands, which needs an open command buffer.
  if (!dst || !data || !m_recording || m_device->lost()) return;
  if (dst->GetType() == RESOURCE_DIMENSION_BUFFER) {
    BufferImpl* b = Impl<BufferImpl>(dst);
    const uint32_t size = b->GetDesc().ByteWidth;
    // For buffers only left and right count, in bytes with right exclusive. A box of 16..32 writes
    // the first 16 bytes of data to offset 16.
    const uint32_t left = box ? box->left : 0, right = box ? box->right : size;
    if (subresource != 0 || left >= right || right > size) return;
    // A partial update goes into the shadow, which keeps the bytes outside the box. As in Unmap, a
    // new slice leaves earlier draws with the old contents.
    if (b->IsDynamic()) {
      std::memcpy(b->shadow.data() + left, data, right - left);
      b->DropSlices();
      EnsureSlice(b);
      m_dirty |= kDirtyDescriptors | kDirtyComputeDescriptors | kDirtyVertexBuffers | kDirtyIndexBuffer;
      return;
    }
    if (b->IsStaging()) {
      // A GPU copy into this buffer that is still pending could land after the memcpy and
      // overwrite it.
      if (b->lastGpuWrite > m_completed) SubmitAndWait();
      std::memcpy(static_cast<uint8_t*>(b->memory.mapped) + left, data, right - left);
      return;
    }
    // Must come before the allocation and cmd(): the data goes into the main lane's ring and is
    // copied by the main lane's command buffer.
    UseMainLane();
    RingSlice s;
    if (!m_frames[m_frameIndex].lanes[kMainLane].ring.Allocate(right - left, &s)) return;
    std::memcpy(s.data, data, right - left);
    // Copies are not allowed inside a rendering scope. The barrier before the copy orders it after
    // earlier writes to the buffer; the one after it makes the new bytes visible to later draws.
    EndRendering();
    FullBarrier();
    VkBufferCopy region{s.offset, left, right - left};
    vkCmdCopyBuffer(cmd(), s.buffer, b->buffer, 1, &region);
    FullBarrier();
    return;
  }
  TextureImpl* t = Impl<TextureImpl>(dst);
  // Depth-stencil textures are refused here; the region below addresses the colour aspect only.
  if (t->IsStaging() || subresource >= t->SubresourceCount() || t->GetDesc().Format == FORMAT_D24_UNORM_S8_UINT)
    return;
  const uint32_t mip = subresource % t->GetDesc().MipLevels, layer = subresource / t->GetDesc().MipLevels;
  const uint32_t mw = t->MipWidth(mip), mh = t->MipHeight(mip);
  // Without a box the whole mip is replaced. The box is in texels of this mip, and its front and
  // back are not used.
  Box b = box ? *box : Box{0, 0, 0, mw, mh, 1};
  if (b.left >= b.right || b.top >= b.bottom || b.right > mw || b.bottom > mh) return;
  const uint32_t bpp = GetFormatInfo(t->GetDesc().Format).bytes;
  const uint32_t rowBytes = (b.right - b.left) * bpp, rows = b.bottom - b.top;
  // A pitch of 0 stands for tightly packed rows; one shorter than a row is rejected, because
  // source rows would overlap.
  if (rowPitch == 0) rowPitch = rowBytes;
  if (rowPitch < rowBytes) return;
  UseMainLane();
  RingSlice s;
  if (!m_frames[m_frameIndex].lanes[kMainLane].ring.Allocate(static_cast<VkDeviceSize>(rowBytes) * rows, &s)) return;
  // Rows are repacked without the caller's padding, since the region's zero bufferRowLength means
  // tight rows. A box 3 texels wide at 4 bytes with a pitch of 256 copies 12 bytes per row while
  // the source advances by 256.
  for (uint32_t y = 0; y < rows; ++y)
    std::memcpy(s.data + static_cast<size_t>(y) * rowBytes, static_cast<const uint8_t*>(data) + size_t(y) * rowPitch,
                rowBytes);
  EndRendering();
  // Transition records held-back clears of the image first, so a clear issued before this update
  // cannot wipe it out. The full barrier also orders the copy after an earlier upload that left
  // the mip in this same layout. The mip stays in the transfer layout until its next use changes
  // it.
  Transition(t, mip, 1, layer, 1, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  FullBarrier();
  VkBufferImageCopy region{};
  region.bufferOffset = s.offset;
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, mip, layer, 1};
  region.imageOffset = {static_cast<int32_t>(b.left), static_cast<int32_t>(b.top), 0};
  region.imageExtent = {b.right - b.left, rows, 1};
  vkCmdCopyBufferToImage(cmd(), s.buffer, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
}

// ---- CopyResource ----

void ContextImpl::CopyResource(Resource* dst, Resource* src) {
  if (TraceEntry* e = Trace(Call::CopyResource)) {
    e->count = 1;
    e->objects[0] = IdOf(src);
    e->extra = IdOf(dst);
  }
  // Copying a resource onto itself, or between a buffer and a texture, does nothing.
  if (!dst || !src || dst == src || dst->GetType() != src->GetType() || !m_recording || m_device->lost()) return;
  UseMainLane();
  // Fetched after the lane is settled, because switching lanes replaces the command buffer.
  VkCommandBuffer c = cmd();
  if (dst->GetType() == RESOURCE_DIMENSION_BUFFER) {
    BufferImpl* d = Impl<BufferImpl>(dst);
    BufferImpl* s = Impl<BufferImpl>(src);
    // A dynamic buffer cannot be the destination: its contents come from the CPU shadow, which a
    // GPU copy would not update.
    if (d->GetDesc().ByteWidth != s->GetDesc().ByteWidth || d->IsDynamic()) return;
    VkBuffer from = s->buffer;
    VkDeviceSize fromOffset = 0;
    // The current contents of a dynamic source are in its main lane slice, at an offset inside a
    // shared buffer.
    if (s->IsDynamic()) {
      if (!EnsureSlice(s)) return;
      from = s->slices[kMainLane].buffer;
      fromOffset = s->slices[kMainLane].offset;
    }
    EndRendering();
    FullBarrier();
    VkBufferCopy region{fromOffset, 0, d->GetDesc().ByteWidth};
    vkCmdCopyBuffer(c, from, d->buffer, 1, &region);
    FullBarrier();
    // This stamp is what makes a later Map wait for the copy.
    if (d->IsStaging()) d->lastGpuWrite = m_serial;
    return;
  }
  TextureImpl* d = Impl<TextureImpl>(dst);
  TextureImpl* s = Impl<TextureImpl>(src);
  const Texture2DDesc &dd = d->GetDesc(), &sd = s->GetDesc();
  // Whole resources are copied, so the shapes must match exactly. At least one side must be an
  // image, as two staging textures are both plain buffers.
  if (dd.Width != sd.Width || dd.Height != sd.Height || dd.Format != sd.Format || dd.MipLevels != sd.MipLevels ||
      dd.ArraySize != sd.ArraySize || (d->IsStaging() && s->IsStaging()))
    return;
  EndRendering();
  std::vector<VkImageCopy> copies;
  std::vector<VkBufferImageCopy> bufferCopies;
  // Taken from the side that has an image.
  const VkImageAspectFlags aspect = s->IsStaging() ? d->aspect : s->aspect;
  // Builds both region lists, one entry per subresource; the kind of copy chosen below uses just
  // one of them.
  for (uint32_t sub = 0; sub < dd.MipLevels * dd.ArraySize; ++sub) {
    const uint32_t mip = sub % dd.MipLevels, layer = sub / dd.MipLevels;
    VkImageCopy ic{};
    ic.srcSubresource = ic.dstSubresource = {aspect, mip, layer, 1};
    ic.extent = {d->MipWidth(mip), d->MipHeight(mip), 1};
    copies.push_back(ic);
    VkBufferImageCopy bc{};
    bc.bufferOffset = (d->IsStaging() ? d : s)->StagingOffset(sub);
    // A copy between buffer and image may name only one aspect, so depth-stencil textures exchange
    // depth alone with staging ones. Image to image copies keep the stencil too.
    bc.imageSubresource = {(aspect & VK_IMAGE_ASPECT_DEPTH_BIT) ? VkImageAspectFlags{VK_IMAGE_ASPECT_DEPTH_BIT} : aspect, mip, layer, 1};
    bc.imageExtent = ic.extent;
    bufferCopies.push_back(bc);
  }
  // Only images have layouts; a staging side is covered by the full barrier.
  if (!s->IsStaging()) Transition(s, 0, sd.MipLevels, 0, sd.ArraySize, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  if (!d->IsStaging()) Transition(d, 0, dd.MipLevels, 0, dd.ArraySize, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  FullBarrier();
  const uint32_t n = static_cast<uint32_t>(copies.size());
  if (d->IsStaging()) {
    vkCmdCopyImageToBuffer(c, s->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, d->stagingBuffer, n, bufferCopies.data());
    d->lastGpuWrite = m_serial;
  } else if (s->IsStaging()) {
    vkCmdCopyBufferToImage(c, s->stagingBuffer, d->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, n, bufferCopies.data());
  } else {
    vkCmdCopyImage(c, s->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, d->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                   n, copies.data());
  }
  FullBarrier();
}

// ---- GenerateMips ----

void ContextImpl::GenerateMips(ShaderResourceView* view) {
  if (TraceEntry* e = Trace(Call::GenerateMips)) {
    e->count = 1;
    e->objects[0] = IdOf(view);
  }
  if (!view || !m_recording || m_device->lost()) return;
  SRVImpl* v = Impl<SRVImpl>(view);
  TextureImpl* t = v->texture;
  // A single mip leaves nothing to generate, and the blits below work on the colour aspect.
  if (!t || v->mipCount < 2 || (t->aspect & VK_IMAGE_ASPECT_DEPTH_BIT)) return;
  UseMainLane();
  VkFormatProperties fp;
  vkGetPhysicalDeviceFormatProperties(m_device->vkPhysical(), t->format, &fp);
  // A linear blit is valid only for formats that report linear filtering; integer formats, for
  // example, fall back to nearest.
  const VkFilter filter = (fp.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT)
                              ? VK_FILTER_LINEAR
                              : VK_FILTER_NEAREST;
  EndRendering();
  // Each level is made from the one above it, so the order matters: with firstMip 0 and mipCount 3
  // it blits 0 to 1, then 1 to 2. The top level of the view is only read.
  for (uint32_t m = v->firstMip + 1; m < v->firstMip + v->mipCount; ++m) {
    Transition(t, m - 1, 1, v->firstLayer, v->layerCount, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    Transition(t, m, 1, v->firstLayer, v->layerCount, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    // Makes the previous blit's result visible before this one reads it.
    FullBarrier();
    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, m - 1, v->firstLayer, v->layerCount};
    blit.srcOffsets[1] = {static_cast<int32_t>(t->MipWidth(m - 1)), static_cast<int32_t>(t->MipHeight(m - 1)), 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, m, v->firstLayer, v->layerCount};
    blit.dstOffsets[1] = {static_cast<int32_t>(t->MipWidth(m)), static_cast<int32_t>(t->MipHeight(m)), 1};
    vkCmdBlitImage(cmd(), t->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, t->image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, filter);
  }
  // The loop leaves the last level as a transfer destination and the others as sources; this
  // brings the view's whole range to one layout for sampling.
  Transition(t, v->firstMip, v->mipCount, v->firstLayer, v->layerCount, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
}

// ---- read-back ----

bool ContextImpl::ReadbackCommon(TextureImpl* t, uint32_t sub, std::vector<uint8_t>* raw, uint32_t* texelBytes) {
  // Fills raw with one subresource as tight rows, and for non-staging depth-stencil textures
  // appends one stencil byte per texel. It submits the current frame and blocks until the GPU is
  // done, except for staging textures without an unfinished write.
  if (sub >= t->SubresourceCount() || m_device->lost()) return false;
  const uint32_t mip = sub % t->GetDesc().MipLevels, layer = sub / t->GetDesc().MipLevels;
  const uint32_t w = t->MipWidth(mip), h = t->MipHeight(mip);
  const bool depth = (t->aspect & VK_IMAGE_ASPECT_DEPTH_BIT) != 0;
  // Vulkan copies the depth aspect of both 24-bit and 32-bit float depth as 4 bytes per texel.
  const uint32_t bpp = depth ? 4 : GetFormatInfo(t->GetDesc().Format).bytes;
  *texelBytes = bpp;
  const VkDeviceSize colorBytes = static_cast<VkDeviceSize>(w) * h * bpp;
  if (t->IsStaging()) {
    if (t->lastGpuWrite >= m_serial) SubmitAndWait();
    else if (t->lastGpuWrite > m_completed) WaitAll();
    const uint8_t* p = static_cast<const uint8_t*>(t->memory.mapped) + t->StagingOffset(sub);
    raw->assign(p, p + colorBytes);
    return true;
  }
  const bool stencil = HasStencil(t->format);
  // Rounded up to the multiple of 4 that buffer offsets need for depth and stencil copies. A 5 x 3
  // depth-stencil mip has 60 bytes of depth, stencil from byte 60 and 75 bytes in total.
  // ReadbackFloat computes the same offset, so the two must change together.
  const VkDeviceSize stencilOffset = (colorBytes + 3) / 4 * 4;
  const VkDeviceSize total = stencilOffset + (stencil ? static_cast<VkDeviceSize>(w) * h : 0);
  VkBuffer buffer = VK_NULL_HANDLE;
  Memory memory;
  // Created before anything is recorded, so a failure here leaves the frame as it was.
  if (FAILED(m_device->CreateRawBuffer(total, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true, &buffer, &memory))) return false;
  UseMainLane();
  EndRendering();
  Transition(t, mip, 1, layer, 1, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  FullBarrier();
  VkBufferImageCopy regions[2]{};
  regions[0].imageSubresource = {depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT, mip, layer, 1};
  regions[0].imageExtent = {w, h, 1};
  // The second region is always filled in but is passed to the copy only when the format has
  // stencil.
  regions[1] = regions[0];
  regions[1].bufferOffset = stencilOffset;
  regions[1].imageSubresource.aspectMask = VK_IMAGE_ASPECT_STENCIL_BIT;
  vkCmdCopyImageToBuffer(cmd(), t->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer, stencil ? 2 : 1, regions);
  // Waiting on a fence does not by itself make the copied bytes visible to the CPU; this barrier
  // does.
  HostReadBarrier(vk13(), cmd());
  const HRESULT hr = SubmitAndWait();
  if (SUCCEEDED(hr)) {
    const uint8_t* p = static_cast<const uint8_t*>(memory.mapped);
    raw->assign(p, p + total);
  }
  // Freed on success and failure alike, and only after the submit, as the recorded copy refers to
  // the buffer.
  m_device->DestroyRawBuffer(buffer, memory);
  return SUCCEEDED(hr);
}

// Expands a subresource to four floats per texel. Channels the format lacks read as 0 and alpha as
// 1; formats without a case give 0, 0, 0, 1.
HRESULT ContextImpl::ReadbackFloat(Texture2D* texture, uint32_t sub, std::vector<float>* pixels) {
  if (!texture || !pixels) return E_INVALIDARG;
  TextureImpl* t = Impl<TextureImpl>(texture);
  std::vector<uint8_t> raw;
  uint32_t bpp = 0;
  if (!ReadbackCommon(t, sub, &raw, &bpp))
    return m_device->lost() ? DXGI_ERROR_DEVICE_REMOVED : E_INVALIDARG;
  const uint32_t mip = sub % t->GetDesc().MipLevels;
  const size_t n = static_cast<size_t>(t->MipWidth(mip)) * t->MipHeight(mip);
  pixels->assign(n * 4, 0.0f);
  const uint8_t* p = raw.data();
  // The bytes have no guaranteed float alignment, hence the memcpy.
  auto f32 = [&](size_t i, size_t c) {
    float v;
    std::memcpy(&v, p + i * bpp + c * 4, 4);
    return v;
  };
  auto u32 = [&](size_t i, size_t c) {
    uint32_t v;
    std::memcpy(&v, p + i * bpp + c * 4, 4);
    return v;
  };
  const size_t stencilOffset = (n * bpp + 3) / 4 * 4;
  for (size_t i = 0; i < n; ++i) {
    float* o = pixels->data() + i * 4;
    o[3] = 1.0f;
    switch (t->GetDesc().Format) {
      case FORMAT_R8G8B8A8_UNORM:
        for (int c = 0; c < 4; ++c) o[c] = p[i * 4 + c] / 255.0f;
        break;
      case FORMAT_B8G8R8A8_UNORM:
        o[0] = p[i * 4 + 2] / 255.0f;
        o[1] = p[i * 4 + 1] / 255.0f;
        o[2] = p[i * 4 + 0] / 255.0f;
        o[3] = p[i * 4 + 3] / 255.0f;
        break;
      case FORMAT_R16G16B16A16_FLOAT:
        for (int c = 0; c < 4; ++c) {
          uint16_t h;
          std::memcpy(&h, p + i * 8 + c * 2, 2);
          o[c] = HalfToFloat(h);
        }
        break;
      case FORMAT_R32G32B32A32_FLOAT:
        for (int c = 0; c < 4; ++c) o[c] = f32(i, c);
        break;
      case FORMAT_R32G32B32A32_UINT:
        // Integers are converted by value, not normalized; above 2^24 a float can no longer hold
        // each one exactly.
        for (int c = 0; c < 4; ++c) o[c] = static_cast<float>(u32(i, c));
        break;
      case FORMAT_R32G32_FLOAT:
        o[0] = f32(i, 0);
        o[1] = f32(i, 1);
        break;
      case FORMAT_R32_FLOAT: o[0] = f32(i, 0); break;
      case FORMAT_R32_UINT: o[0] = static_cast<float>(u32(i, 0)); break;
      case FORMAT_D24_UNORM_S8_UINT:
        // The upper 8 bits of a copied D24 texel are undefined and are masked off: 0x800000 gives
        // 8388608 / 16777215, about 0.5. Any other backing format is read as float depth.
        o[0] = t->format == VK_FORMAT_D24_UNORM_S8_UINT ? (u32(i, 0) & 0xFFFFFFu) / 16777215.0f : f32(i, 0);
        // Stencil goes to the second channel as its raw value, 0 to 255. Staging textures are left
        // out because copies into them carry depth only.
        if (!t->IsStaging() && raw.size() > stencilOffset + i) o[1] = p[stencilOffset + i];
        break;
      default: break;
    }
  }
  return S_OK;
}

HRESULT ContextImpl::ReadbackRGBA8(Texture2D* texture, uint32_t sub, std::vector<uint8_t>* pixels) {
  if (!texture || !pixels) return E_INVALIDARG;
  TextureImpl* t = Impl<TextureImpl>(texture);
  const FORMAT f = t->GetDesc().Format;
  // Formats that already have 8 bits per channel are returned byte for byte, without a round trip
  // through float.
  if (f == FORMAT_R8G8B8A8_UNORM || f == FORMAT_B8G8R8A8_UNORM) {
    std::vector<uint8_t> raw;
    uint32_t bpp = 0;
    if (!ReadbackCommon(t, sub, &raw, &bpp)) return m_device->lost() ? DXGI_ERROR_DEVICE_REMOVED : E_INVALIDARG;
    const uint32_t mip = sub % t->GetDesc().MipLevels;
    raw.resize(static_cast<size_t>(t->MipWidth(mip)) * t->MipHeight(mip) * 4);
    // Swaps blue and red so that the caller gets RGBA order.
    if (f == FORMAT_B8G8R8A8_UNORM)
      for (size_t i = 0; i < raw.size(); i += 4) std::swap(raw[i], raw[i + 2]);
    *pixels = std::move(raw);
    return S_OK;
  }
  std::vector<float> fl;
  HRESULT hr = ReadbackFloat(texture, sub, &fl);
  if (FAILED(hr)) return hr;
  pixels->resize(fl.size());
  const bool depth = f == FORMAT_D24_UNORM_S8_UINT;
  // Stencil sits in the second channel unnormalized and is kept as it is: 200 stays 200, where
  // ToUnorm8 would make it 255. The other values are clamped to 0..1, so HDR colours saturate.
  for (size_t i = 0; i < fl.size(); ++i)
    (*pixels)[i] = depth && i % 4 == 1 ? static_cast<uint8_t>(fl[i]) : ToUnorm8(fl[i]);
  return S_OK;
}

}  // namespace gpu::vk
