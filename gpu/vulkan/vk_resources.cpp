// Buffers and textures: creation checks, memory, initial data.
#include "gpu/vulkan/vk_resources.h"

#include <algorithm>
#include <cstring>

#include "gpu/vulkan/vk_context.h"
#include "gpu/vulkan/vk_device.h"
#include "gpu/vulkan/vk_inline_lane.h"

namespace gpu::vk {

namespace {
// At this size a full mip chain has 15 levels.
constexpr uint32_t kMaxTextureSize = 16384;
constexpr uint32_t kMaxConstantBufferBytes = 65536;

// Counts levels until both sides have reached 1; the OR keeps the loop going for the longer side.
// For 5x3 the sizes are 5x3, 2x1 and 1x0, so the result is 3; a side that reaches 0 early does no
// harm, as MipWidth and MipHeight clamp to 1.
uint32_t FullMipCount(uint32_t w, uint32_t h) {
  uint32_t n = 1;
  while ((w | h) > 1) {
    w >>= 1;
    h >>= 1;
    ++n;
  }
  return n;
}
}  // namespace

// ---- buffers ----

BufferImpl::BufferImpl(DeviceImpl* dev, const BufferDesc& desc) : Buffer(desc), device(dev) {
  device->AddPrivateRef();
}

// Also cleans up after a failed Init, when some handles may still be null. The device reference is
// released last because the calls before it use the device.
BufferImpl::~BufferImpl() {
  device->DeferDestroy(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<uint64_t>(buffer));
  device->DeferDestroy(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<uint64_t>(inlineBuffer), kInlineLane);
  device->DeferFree(memory);
  device->ReleasePrivateRef();
}

VkBufferUsageFlags BufferImpl::Usage() const {
  const BufferDesc& d = m_desc;
  // Both transfer bits are set whatever the bind flags, since Init fills or copies into the buffer
  // and later copies may go either way. A staging buffer has no bind flags, so these are its only
  // usages.
  VkBufferUsageFlags usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (d.BindFlags & BIND_VERTEX_BUFFER) usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (d.BindFlags & BIND_INDEX_BUFFER) usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (d.BindFlags & BIND_CONSTANT_BUFFER) usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  // Structured buffer views, read-only or writable, are both storage buffers in Vulkan.
  if (d.BindFlags & (BIND_SHADER_RESOURCE | BIND_UNORDERED_ACCESS)) usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  return usage;
}

HRESULT BufferImpl::Init(const SubresourceData* init) {
  const BufferDesc& d = m_desc;
  // A dynamic buffer gets no Vulkan buffer here: `buffer` stays null and the contents live in
  // `shadow`, from which a ring slice is filled on use.
  if (IsDynamic()) {
    shadow.assign(d.ByteWidth, 0);
    if (init) std::memcpy(shadow.data(), init->pSysMem, d.ByteWidth);
    return S_OK;
  }
  HRESULT hr = IsStaging() ? device->CreateRawBuffer(d.ByteWidth, Usage(), true, &buffer, &memory)
                           : device->CreateStorageBuffer(d.ByteWidth, Usage(), &buffer, &memory);
  if (FAILED(hr)) return hr;
  // Staging memory is host-visible and mapped, so it is written directly and needs no command
  // buffer.
  if (IsStaging()) {
    if (init) std::memcpy(memory.mapped, init->pSysMem, d.ByteWidth);
    else std::memset(memory.mapped, 0, d.ByteWidth);
    return S_OK;
  }
  // Device memory starts as zeros or the initial data, through a staging copy.
  VkBuffer staging = VK_NULL_HANDLE;
  Memory stagingMem;
  if (init) {
    // If this fails, `buffer` and `memory` are already set; CreateBuffer releases the object and
    // the destructor hands them back.
    hr = device->CreateRawBuffer(d.ByteWidth, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true, &staging, &stagingMem);
    if (FAILED(hr)) return hr;
    std::memcpy(stagingMem.mapped, init->pSysMem, d.ByteWidth);
  }
  hr = device->RunOneShot([&](VkCommandBuffer cmd) {
    if (staging) {
      VkBufferCopy region{0, 0, d.ByteWidth};
      vkCmdCopyBuffer(cmd, staging, buffer, 1, &region);
    } else {
      vkCmdFillBuffer(cmd, buffer, 0, VK_WHOLE_SIZE, 0);
    }
  });
  // The staging buffer goes whether or not the copy succeeded. This relies on RunOneShot returning
  // only once the device is done with it.
  if (staging) {
    device->DestroyRawBuffer(staging, stagingMem);
  }
  return hr;
}

// Checks the description before anything is allocated, so Init can rely on it. `*out` is null on
// every failure past the first check.
HRESULT DeviceImpl::CreateBuffer(const BufferDesc& d, const SubresourceData* init, Buffer** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (m_lost) return DXGI_ERROR_DEVICE_REMOVED;
  if (d.ByteWidth == 0 || d.Usage > USAGE_STAGING) return E_INVALIDARG;
  if (init && !init->pSysMem) return E_INVALIDARG;
  // Immutable contents cannot be written later, so they must come with the creation.
  if (d.Usage == USAGE_IMMUTABLE && !init) return E_INVALIDARG;
  // A dynamic buffer is written through Map and lives in per-frame slices, so it needs CPU write
  // access and cannot take shader writes.
  if (d.Usage == USAGE_DYNAMIC &&
      (!(d.CPUAccessFlags & CPU_ACCESS_WRITE) || (d.BindFlags & BIND_UNORDERED_ACCESS)))
    return E_INVALIDARG;
  if (d.Usage == USAGE_STAGING && (d.BindFlags != 0 || d.CPUAccessFlags == 0)) return E_INVALIDARG;
  if (d.Usage != USAGE_STAGING && d.Usage != USAGE_DYNAMIC && d.CPUAccessFlags != 0) return E_INVALIDARG;
  // A size of 20 fails the multiple-of-16 rule; 65536 is the largest that passes.
  if ((d.BindFlags & BIND_CONSTANT_BUFFER) &&
      (d.ByteWidth % 16 != 0 || d.ByteWidth > kMaxConstantBufferBytes))
    return E_INVALIDARG;
  if (d.BindFlags & (BIND_RENDER_TARGET | BIND_DEPTH_STENCIL)) return E_INVALIDARG;
  if (d.MiscFlags & RESOURCE_MISC_BUFFER_STRUCTURED) {
    // The zero test must come first, as it guards the modulo. 100 bytes at stride 16 leave 4 over
    // and are refused.
    if (d.StructureByteStride == 0 || d.ByteWidth % d.StructureByteStride != 0) return E_INVALIDARG;
  } else if (d.BindFlags & (BIND_SHADER_RESOURCE | BIND_UNORDERED_ACCESS)) {
    return DXGI_ERROR_UNSUPPORTED;  // typed and raw buffer views are not part of this layer
  }
  auto* b = new BufferImpl(this, d);
  HRESULT hr = b->Init(init);
  if (FAILED(hr)) {
    // Releasing the new object runs its destructor, which returns whatever Init had made before it
    // failed.
    b->Release();
    return hr;
  }
  *out = b;
  return S_OK;
}

// ---- textures ----

TextureImpl::TextureImpl(DeviceImpl* dev, const Texture2DDesc& desc) : Texture2D(desc), device(dev) {
  device->AddPrivateRef();
}

TextureImpl::~TextureImpl() {
  device->DeferDestroy(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<uint64_t>(image));
  device->DeferDestroy(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<uint64_t>(inlineImage), kInlineLane);
  device->DeferDestroy(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<uint64_t>(stagingBuffer));
  device->DeferFree(memory);
  device->ReleasePrivateRef();
}

// Both lanes create their image from this one function because the two images alias the same
// bytes, and a differing parameter could change how they are laid out. The result keeps the
// `external` pointer, so that struct must outlive the create call.
VkImageCreateInfo TextureImpl::CreateInfo(const VkExternalMemoryImageCreateInfo* external) const {
  const Texture2DDesc& d = m_desc;
  VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (d.BindFlags & BIND_SHADER_RESOURCE) usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (d.BindFlags & BIND_RENDER_TARGET) usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (d.BindFlags & BIND_DEPTH_STENCIL) usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
  VkImageCreateInfo ci{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  ci.pNext = external;
  // Without this flag Vulkan refuses a cube view of the image.
  ci.flags = (d.MiscFlags & RESOURCE_MISC_TEXTURECUBE) ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
  ci.imageType = VK_IMAGE_TYPE_2D;
  ci.format = format;
  ci.extent = {d.Width, d.Height, 1};
  ci.mipLevels = d.MipLevels;
  ci.arrayLayers = d.ArraySize;
  ci.samples = VK_SAMPLE_COUNT_1_BIT;
  ci.tiling = VK_IMAGE_TILING_OPTIMAL;
  ci.usage = usage;
  ci.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  return ci;
}

namespace {
// Whether the device can place an image made from `ci` in imported host memory.
bool HostImportable(VkPhysicalDevice physical, const VkImageCreateInfo& ci) {
  VkPhysicalDeviceExternalImageFormatInfo ext{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_IMAGE_FORMAT_INFO};
  ext.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
  VkPhysicalDeviceImageFormatInfo2 info{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_IMAGE_FORMAT_INFO_2};
  // The query is chained both ways: `ext` names the handle type being asked about and `external`
  // receives the answer. The features are read only if the call succeeded.
  info.pNext = &ext;
  info.format = ci.format;
  info.type = ci.imageType;
  info.tiling = ci.tiling;
  info.usage = ci.usage;
  info.flags = ci.flags;
  VkExternalImageFormatProperties external{VK_STRUCTURE_TYPE_EXTERNAL_IMAGE_FORMAT_PROPERTIES};
  VkImageFormatProperties2 props{VK_STRUCTURE_TYPE_IMAGE_FORMAT_PROPERTIES_2};
  props.pNext = &external;
  return vkGetPhysicalDeviceImageFormatProperties2(physical, &info, &props) == VK_SUCCESS &&
         (external.externalMemoryProperties.externalMemoryFeatures & VK_EXTERNAL_MEMORY_FEATURE_IMPORTABLE_BIT);
}
}  // namespace

// Sums the sizes of all subresources before this one, with the mips of a slice together. For a 4x4
// texture of 4 bytes per pixel with 3 mips, a slice takes 64 + 16 + 4 = 84 bytes, so subresource 4
// (slice 1, mip 1) starts at 84 + 64 = 148.
VkDeviceSize TextureImpl::StagingOffset(uint32_t subresource) const {
  const uint32_t bpp = GetFormatInfo(m_desc.Format).bytes;
  VkDeviceSize offset = 0;
  for (uint32_t s = 0; s < subresource; ++s) {
    const uint32_t mip = s % m_desc.MipLevels;
    // Widened before multiplying, so a large mip cannot overflow 32 bits.
    offset += static_cast<VkDeviceSize>(MipWidth(mip)) * MipHeight(mip) * bpp;
  }
  return offset;
}

HRESULT TextureImpl::Init(const SubresourceData* init) {
  const Texture2DDesc& d = m_desc;
  const uint32_t bpp = GetFormatInfo(d.Format).bytes;
  format = ToVkFormat(d.Format, device->caps().depthFormat);
  aspect = AspectOf(format);
  // Asking for the offset one past the last subresource gives the size of the whole texture.
  const VkDeviceSize total = StagingOffset(SubresourceCount());

  // A staging texture is a plain buffer with no image and no layouts. It starts as zeros;
  // CreateTexture2D refuses initial data for it.
  if (IsStaging()) {
    HRESULT hr = device->CreateRawBuffer(total, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                         true, &stagingBuffer, &memory);
    if (FAILED(hr)) return hr;
    std::memset(memory.mapped, 0, total);
    return S_OK;
  }

  VkExternalMemoryImageCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO};
  external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
  VkImageCreateInfo ci = CreateInfo(nullptr);
  VkImageFormatProperties ifp;
  // Asks with the same usage and flags the image will have, since the limits depend on them; a
  // format may be fine for sampling but not as a target.
  if (vkGetPhysicalDeviceImageFormatProperties(device->vkPhysical(), format, VK_IMAGE_TYPE_2D,
                                               VK_IMAGE_TILING_OPTIMAL, ci.usage, ci.flags, &ifp) != VK_SUCCESS ||
      ifp.maxExtent.width < d.Width || ifp.maxExtent.height < d.Height || ifp.maxArrayLayers < d.ArraySize)
    return DXGI_ERROR_UNSUPPORTED;
  // With an inline lane the image lives in host memory that lane can import too; one the
  // driver cannot place there stays the main lane's alone.
  const bool shared = device->inlineLane() && HostImportable(device->vkPhysical(), ci);
  // Set after the support query, and only when host memory will back the image: Vulkan requires
  // the handle type to be declared at creation for such a binding.
  if (shared) ci.pNext = &external;
  HRESULT hr = device->Check(vkCreateImage(device->vkDevice(), &ci, nullptr, &image));
  if (FAILED(hr)) return hr;
  if (FAILED(hr = device->AllocateImageMemory(image, &memory, shared))) return hr;
  // Without initial data the image stays in the undefined layout, so its first use must transition
  // it from there.
  layouts.assign(SubresourceCount(), VK_IMAGE_LAYOUT_UNDEFINED);
  if (!init) return S_OK;

  VkBuffer staging = VK_NULL_HANDLE;
  Memory stagingMem;
  if (FAILED(hr = device->CreateRawBuffer(total, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true, &staging, &stagingMem)))
    return hr;
  std::vector<VkBufferImageCopy> regions;
  for (uint32_t s = 0; s < SubresourceCount(); ++s) {
    const uint32_t mip = s % d.MipLevels, layer = s / d.MipLevels;
    const uint32_t rowBytes = MipWidth(mip) * bpp;
    // A pitch of 0 means tightly packed rows. With 20-byte rows and a pitch of 32, row 2 is read
    // from byte 64 and written at byte 40 of its mip.
    const uint32_t pitch = init[s].SysMemPitch ? init[s].SysMemPitch : rowBytes;
    auto* dst = static_cast<uint8_t*>(stagingMem.mapped) + StagingOffset(s);
    const auto* src = static_cast<const uint8_t*>(init[s].pSysMem);
    for (uint32_t y = 0; y < MipHeight(mip); ++y) std::memcpy(dst + y * rowBytes, src + y * pitch, rowBytes);
    VkBufferImageCopy r{};
    r.bufferOffset = StagingOffset(s);
    // A copy region may name only one of depth and stencil, so a combined format is narrowed to
    // depth here, while the barriers below cover the full aspect.
    r.imageSubresource = {(aspect & VK_IMAGE_ASPECT_DEPTH_BIT) ? VkImageAspectFlags{VK_IMAGE_ASPECT_DEPTH_BIT} : aspect, mip, layer, 1};
    r.imageExtent = {MipWidth(mip), MipHeight(mip), 1};
    regions.push_back(r);
  }
  const VkImageLayout finalLayout = (d.BindFlags & BIND_SHADER_RESOURCE) ? VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL
                                                                         : VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  hr = device->RunOneShot([&](VkCommandBuffer cmd) {
    VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    b.srcStageMask = VK_PIPELINE_STAGE_2_NONE;
    b.dstStageMask = VK_PIPELINE_STAGE_2_COPY_BIT;
    b.dstAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
    // Coming from the undefined layout discards the old contents, which is fine for a new image
    // about to be filled. Nothing earlier has used it, so there is no stage to wait for.
    b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    b.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = {aspect, 0, d.MipLevels, 0, d.ArraySize};
    VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dep.imageMemoryBarrierCount = 1;
    dep.pImageMemoryBarriers = &b;
    device->vk13().CmdPipelineBarrier2(cmd, &dep);
    vkCmdCopyBufferToImage(cmd, staging, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                           static_cast<uint32_t>(regions.size()), regions.data());
    // `dep` still points at `b`, so changing `b` is enough to record the second barrier. It makes
    // the copied texels visible to shader reads; a texture that is not a shader resource stays in
    // the copy layout.
    if (finalLayout != VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL) {
      b.srcStageMask = VK_PIPELINE_STAGE_2_COPY_BIT;
      b.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
      b.dstStageMask = kEveryStage;
      b.dstAccessMask = VK_ACCESS_2_SHADER_READ_BIT;  // the only reads of the shader-read layout
      b.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
      b.newLayout = finalLayout;
      device->vk13().CmdPipelineBarrier2(cmd, &dep);
    }
  });
  device->DestroyRawBuffer(staging, stagingMem);
  // The tracked layouts must match what the commands left behind, so they change only on success.
  if (SUCCEEDED(hr)) layouts.assign(SubresourceCount(), finalLayout);
  return hr;
}

HRESULT DeviceImpl::CreateTexture2D(const Texture2DDesc& desc, const SubresourceData* init, Texture2D** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (m_lost) return DXGI_ERROR_DEVICE_REMOVED;
  // A copy, because a mip count of 0 is replaced by the full chain below; the object then never
  // sees 0, which its subresource arithmetic divides by.
  Texture2DDesc d = desc;
  const FormatInfo fi = GetFormatInfo(d.Format);
  if (fi.bytes == 0 || d.Format == FORMAT_R32G32B32_FLOAT || d.Format == FORMAT_R16_UINT) return E_INVALIDARG;
  if (d.Width == 0 || d.Height == 0 || d.Width > kMaxTextureSize || d.Height > kMaxTextureSize) return E_INVALIDARG;
  if (d.ArraySize == 0 || d.SampleDesc.Count != 1) return E_INVALIDARG;
  const uint32_t fullMips = FullMipCount(d.Width, d.Height);
  if (d.MipLevels == 0) d.MipLevels = fullMips;
  // A 16x16 texture has 5 levels, so asking for 6 is refused.
  if (d.MipLevels > fullMips) return E_INVALIDARG;
  // A cube is exactly six square slices; cube arrays are not accepted.
  if ((d.MiscFlags & RESOURCE_MISC_TEXTURECUBE) && (d.ArraySize != 6 || d.Width != d.Height)) return E_INVALIDARG;
  if (fi.isDepth && (d.BindFlags & (BIND_RENDER_TARGET | BIND_UNORDERED_ACCESS))) return E_INVALIDARG;
  if (!fi.isDepth && (d.BindFlags & BIND_DEPTH_STENCIL)) return E_INVALIDARG;
  if (d.BindFlags & (BIND_VERTEX_BUFFER | BIND_INDEX_BUFFER | BIND_CONSTANT_BUFFER | BIND_UNORDERED_ACCESS))
    return E_INVALIDARG;
  if (d.Usage == USAGE_DYNAMIC) return DXGI_ERROR_UNSUPPORTED;
  // Unlike a staging buffer, which accepts any CPU access, a staging texture must be readable by
  // the CPU.
  if (d.Usage == USAGE_STAGING && (d.BindFlags != 0 || !(d.CPUAccessFlags & CPU_ACCESS_READ))) return E_INVALIDARG;
  if (d.Usage == USAGE_IMMUTABLE && !init) return E_INVALIDARG;
  // Both flags are required, since making mips reads one level as a shader resource and renders
  // into the next.
  if ((d.MiscFlags & RESOURCE_MISC_GENERATE_MIPS) &&
      (d.BindFlags & (BIND_RENDER_TARGET | BIND_SHADER_RESOURCE)) != (BIND_RENDER_TARGET | BIND_SHADER_RESOURCE))
    return E_INVALIDARG;
  if (init) {
    // `init` must hold one entry per subresource, mips first within each slice. A given pitch must
    // cover a row of its own mip: width 10 at mip 2 is 2 pixels, so at 4 bytes each it needs at
    // least 8.
    for (uint32_t s = 0; s < d.MipLevels * d.ArraySize; ++s) {
      const uint32_t w = std::max(1u, d.Width >> (s % d.MipLevels));
      if (!init[s].pSysMem || (init[s].SysMemPitch != 0 && init[s].SysMemPitch < w * fi.bytes)) return E_INVALIDARG;
    }
    if (d.Usage == USAGE_STAGING) return E_INVALIDARG;
  }
  auto* t = new TextureImpl(this, d);
  HRESULT hr = t->Init(init);
  if (FAILED(hr)) {
    t->Release();
    return hr;
  }
  *out = t;
  return S_OK;
}

}  // namespace gpu::vk
