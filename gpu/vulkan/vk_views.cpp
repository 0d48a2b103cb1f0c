// Views of buffers and textures, and samplers.
#include <algorithm>
#include <cmath>

#include "gpu/vulkan/vk_device.h"
#include "gpu/vulkan/vk_resources.h"

namespace gpu::vk {

// Takes the image and format apart from any texture and hands back the raw VkResult, so the caller
// has to pass it through its device's Check. The component mapping stays zero, which is the
// identity swizzle.
VkResult MakeViewOn(VkDevice device, VkImage image, VkFormat format, const ViewShape& shape, VkImageView* out) {
  VkImageViewCreateInfo ci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  ci.image = image;
  ci.viewType = shape.type;
  ci.format = format;
  ci.subresourceRange = {shape.aspect, shape.mip, shape.mips, shape.layer, shape.layers};
  return vkCreateImageView(device, &ci, nullptr, out);
}

namespace {

// Makes the main lane's view and keeps its shape for the inline lane's.
HRESULT MakeImageView(TextureImpl* tex, const ViewShape& shape, ViewShape* kept, VkImageView* out) {
  *kept = shape;
  // The view takes the texture's own format, which is why the Init methods below refuse a
  // description that names a different one.
  return tex->device->Check(MakeViewOn(tex->device->vkDevice(), tex->image, tex->format, shape, out));
}

// Null for a null resource or one of another kind. The type is tested first because static_cast
// checks nothing itself.
TextureImpl* AsTexture(Resource* r) {
  return r && r->GetType() == RESOURCE_DIMENSION_TEXTURE2D ? static_cast<TextureImpl*>(r) : nullptr;
}
BufferImpl* AsBuffer(Resource* r) {
  return r && r->GetType() == RESOURCE_DIMENSION_BUFFER ? static_cast<BufferImpl*>(r) : nullptr;
}

// Ends a creation: the caller gets the view only if its Init succeeded. On failure *out is not
// written, so callers must have set it to null beforehand.
template <class T>
HRESULT Finish(T* view, HRESULT hr, T** out) {
  if (FAILED(hr)) {
    view->Release();
    return hr;
  }
  *out = view;
  return S_OK;
}

// What every view constructor does around its kind's own checks: the result cleared,
// nothing made on a lost device or without a resource, a missing description taken as
// the defaults, and the view released again when its checks fail.
template <class Impl, class View, class Desc>
HRESULT CreateView(DeviceImpl* device, Resource* r, const Desc* d, View** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (device->lost()) return DXGI_ERROR_DEVICE_REMOVED;
  if (!r) return E_INVALIDARG;
  auto* v = new Impl(device, r, d ? *d : Desc{});
  // View is named explicitly because v is an Impl* and out a View**, from which the compiler could
  // not deduce one T.
  return Finish<View>(v, v->Init(), out);
}

}  // namespace

// ---- shader-resource views ----

SRVImpl::SRVImpl(DeviceImpl* dev, Resource* r, const ShaderResourceViewDesc& d)
    : ShaderResourceView(r, d), device(dev) {
  // Keeps the device available until the destructor has queued the view handles on it; the
  // destructor gives this reference back last.
  device->AddPrivateRef();
}

// The handles go through DeferDestroy instead of being destroyed here, since recorded or running
// GPU work may still use them. The inline lane's view is queued under its own lane. The device
// reference must go last, as the calls before it still need the device.
SRVImpl::~SRVImpl() {
  device->DeferDestroy(VK_OBJECT_TYPE_IMAGE_VIEW, reinterpret_cast<uint64_t>(view));
  device->DeferDestroy(VK_OBJECT_TYPE_IMAGE_VIEW, reinterpret_cast<uint64_t>(inlineView), kInlineLane);
  DropResource();
  device->ReleasePrivateRef();
}

// Accepts a texture or a structured buffer. A texture gets a Vulkan image view; a buffer gets
// none, only the byte offset and range of its elements. The description is checked before anything
// is created, so a refused one leaves no Vulkan object behind.
HRESULT SRVImpl::Init() {
  if ((texture = AsTexture(m_resource))) {
    const Texture2DDesc& td = texture->GetDesc();
    if (!(td.BindFlags & BIND_SHADER_RESOURCE)) return E_INVALIDARG;
    if (m_desc.Format != FORMAT_UNKNOWN && m_desc.Format != td.Format) return E_INVALIDARG;
    const bool cube = (td.MiscFlags & RESOURCE_MISC_TEXTURECUBE) != 0;
    SRV_DIMENSION dimension = m_desc.ViewDimension;
    // An unspecified dimension follows the texture's cube flag. The checks below then apply to the
    // derived value as well, so a texture array without that flag is refused: the view spans every
    // layer, and a Vulkan 2D view can hold just one.
    if (dimension == SRV_DIMENSION_UNKNOWN) dimension = cube ? SRV_DIMENSION_TEXTURECUBE : SRV_DIMENSION_TEXTURE2D;
    if (dimension == SRV_DIMENSION_TEXTURECUBE && !cube) return E_INVALIDARG;
    if (dimension == SRV_DIMENSION_TEXTURE2D && td.ArraySize != 1) return E_INVALIDARG;
    if (dimension == SRV_DIMENSION_BUFFER) return E_INVALIDARG;
    if (m_desc.MostDetailedMip >= td.MipLevels) return E_INVALIDARG;
    firstMip = m_desc.MostDetailedMip;
    // The check above keeps firstMip below MipLevels, so the subtraction cannot wrap. With 10 mips
    // and firstMip 3, a request for 2 gives 2 and one for 100 is cut to 7; a request for 0 is
    // refused.
    mipCount = std::min(m_desc.MipLevels, td.MipLevels - firstMip);
    if (mipCount == 0) return E_INVALIDARG;
    firstLayer = 0;
    layerCount = td.ArraySize;
    dim = dimension == SRV_DIMENSION_TEXTURECUBE ? spirv::ImageDim::Cube : spirv::ImageDim::Dim2D;
    // Depth is what shaders read of a depth-stencil texture.
    const VkImageAspectFlags aspect =
        (texture->aspect & VK_IMAGE_ASPECT_DEPTH_BIT) ? VkImageAspectFlags{VK_IMAGE_ASPECT_DEPTH_BIT} : texture->aspect;
    return MakeImageView(texture,
                         {dim == spirv::ImageDim::Cube ? VK_IMAGE_VIEW_TYPE_CUBE : VK_IMAGE_VIEW_TYPE_2D, aspect,
                          firstMip, mipCount, 0, layerCount},
                         &shape, &view);
  }
  if ((buffer = AsBuffer(m_resource))) {
    const BufferDesc& bd = buffer->GetDesc();
    if (!(bd.BindFlags & BIND_SHADER_RESOURCE) || !(bd.MiscFlags & RESOURCE_MISC_BUFFER_STRUCTURED))
      return E_INVALIDARG;
    if (m_desc.ViewDimension != SRV_DIMENSION_UNKNOWN && m_desc.ViewDimension != SRV_DIMENSION_BUFFER)
      return E_INVALIDARG;
    // Whole elements only: 100 bytes at a stride of 16 make 6 elements, and the last 4 bytes stay
    // out of reach.
    const uint32_t elements = bd.ByteWidth / bd.StructureByteStride;
    if (m_desc.FirstElement >= elements) return E_INVALIDARG;
    // Zero elements means all the rest. Of 6 elements starting at 2, zero gives 4, while an
    // explicit 5 is refused rather than shortened. Comparing with the remainder avoids a sum of
    // first and count that could overflow.
    const uint32_t count = m_desc.NumElements ? m_desc.NumElements : elements - m_desc.FirstElement;
    if (count > elements - m_desc.FirstElement) return E_INVALIDARG;
    // Widened before the multiplication, so that the product is not computed in 32 bits.
    offset = static_cast<VkDeviceSize>(m_desc.FirstElement) * bd.StructureByteStride;
    range = static_cast<VkDeviceSize>(count) * bd.StructureByteStride;
    // Vulkan requires storage buffer offsets to be multiples of the device's alignment. At a
    // stride of 16 and an alignment of 64, first element 4 (byte 64) works but 2 (byte 32) does
    // not, so the same description can succeed on one device and fail on another.
    if (offset % device->caps().storageAlign != 0) return DXGI_ERROR_UNSUPPORTED;
    return S_OK;
  }
  return E_INVALIDARG;
}

HRESULT DeviceImpl::CreateShaderResourceView(Resource* r, const ShaderResourceViewDesc* d, ShaderResourceView** out) {
  return CreateView<SRVImpl>(this, r, d, out);
}

// ---- render-target and depth-stencil views ----

RTVImpl::RTVImpl(DeviceImpl* dev, Resource* r, const RenderTargetViewDesc& d) : RenderTargetView(r, d), device(dev) {
  device->AddPrivateRef();
}

RTVImpl::~RTVImpl() {
  device->DeferDestroy(VK_OBJECT_TYPE_IMAGE_VIEW, reinterpret_cast<uint64_t>(view));
  device->DeferDestroy(VK_OBJECT_TYPE_IMAGE_VIEW, reinterpret_cast<uint64_t>(inlineView), kInlineLane);
  DropResource();
  device->ReleasePrivateRef();
}

// A render-target view covers exactly one mip of one layer, and its width and height are those of
// that mip, not of the whole texture.
HRESULT RTVImpl::Init() {
  texture = AsTexture(m_resource);
  if (!texture) return E_INVALIDARG;
  const Texture2DDesc& td = texture->GetDesc();
  if (!(td.BindFlags & BIND_RENDER_TARGET)) return E_INVALIDARG;
  if (m_desc.Format != FORMAT_UNKNOWN && m_desc.Format != td.Format) return E_INVALIDARG;
  if (m_desc.MipSlice >= td.MipLevels || m_desc.ArraySlice >= td.ArraySize) return E_INVALIDARG;
  // Subresources count through all mips of a slice before the next slice: with 5 mips, slice 1 and
  // mip 2 give 1 * 5 + 2 = 7.
  subresource = m_desc.ArraySlice * td.MipLevels + m_desc.MipSlice;
  width = texture->MipWidth(m_desc.MipSlice);
  height = texture->MipHeight(m_desc.MipSlice);
  return MakeImageView(texture, {VK_IMAGE_VIEW_TYPE_2D, VK_IMAGE_ASPECT_COLOR_BIT, m_desc.MipSlice, 1, m_desc.ArraySlice, 1},
                       &shape, &view);
}

HRESULT DeviceImpl::CreateRenderTargetView(Resource* r, const RenderTargetViewDesc* d, RenderTargetView** out) {
  return CreateView<RTVImpl>(this, r, d, out);
}

DSVImpl::DSVImpl(DeviceImpl* dev, Resource* r, const DepthStencilViewDesc& d) : DepthStencilView(r, d), device(dev) {
  device->AddPrivateRef();
}

DSVImpl::~DSVImpl() {
  device->DeferDestroy(VK_OBJECT_TYPE_IMAGE_VIEW, reinterpret_cast<uint64_t>(view));
  device->DeferDestroy(VK_OBJECT_TYPE_IMAGE_VIEW, reinterpret_cast<uint64_t>(inlineView), kInlineLane);
  DropResource();
  device->ReleasePrivateRef();
}

// Like the render-target view, but fixed to layer 0, so the subresource index is simply the mip.
// The view takes all of the texture's aspects, where a shader-resource view of the same texture
// takes depth alone.
HRESULT DSVImpl::Init() {
  texture = AsTexture(m_resource);
  if (!texture) return E_INVALIDARG;
  const Texture2DDesc& td = texture->GetDesc();
  if (!(td.BindFlags & BIND_DEPTH_STENCIL)) return E_INVALIDARG;
  if (m_desc.Format != FORMAT_UNKNOWN && m_desc.Format != td.Format) return E_INVALIDARG;
  if (m_desc.MipSlice >= td.MipLevels) return E_INVALIDARG;
  subresource = m_desc.MipSlice;
  width = texture->MipWidth(m_desc.MipSlice);
  height = texture->MipHeight(m_desc.MipSlice);
  return MakeImageView(texture, {VK_IMAGE_VIEW_TYPE_2D, texture->aspect, m_desc.MipSlice, 1, 0, 1}, &shape, &view);
}

HRESULT DeviceImpl::CreateDepthStencilView(Resource* r, const DepthStencilViewDesc* d, DepthStencilView** out) {
  return CreateView<DSVImpl>(this, r, d, out);
}

// ---- unordered-access views ----

UAVImpl::UAVImpl(DeviceImpl* dev, Resource* r, const UnorderedAccessViewDesc& d)
    : UnorderedAccessView(r, d), device(dev) {}

// Creates no Vulkan object; the outcome is the byte offset and range, worked out by the same
// element rules as for a buffer's shader-resource view. The two must stay in step if those rules
// change.
HRESULT UAVImpl::Init() {
  buffer = AsBuffer(m_resource);
  if (!buffer) return DXGI_ERROR_UNSUPPORTED;  // texture UAVs are not part of this layer
  const BufferDesc& bd = buffer->GetDesc();
  if (!(bd.BindFlags & BIND_UNORDERED_ACCESS) || !(bd.MiscFlags & RESOURCE_MISC_BUFFER_STRUCTURED))
    return E_INVALIDARG;
  const uint32_t elements = bd.ByteWidth / bd.StructureByteStride;
  if (m_desc.FirstElement >= elements) return E_INVALIDARG;
  const uint32_t count = m_desc.NumElements ? m_desc.NumElements : elements - m_desc.FirstElement;
  if (count > elements - m_desc.FirstElement) return E_INVALIDARG;
  offset = static_cast<VkDeviceSize>(m_desc.FirstElement) * bd.StructureByteStride;
  range = static_cast<VkDeviceSize>(count) * bd.StructureByteStride;
  if (offset % device->caps().storageAlign != 0) return DXGI_ERROR_UNSUPPORTED;
  return S_OK;
}

HRESULT DeviceImpl::CreateUnorderedAccessView(Resource* r, const UnorderedAccessViewDesc* d,
                                              UnorderedAccessView** out) {
  return CreateView<UAVImpl>(this, r, d, out);
}

// ---- samplers ----

SamplerImpl::SamplerImpl(DeviceImpl* dev, const SamplerDesc& d) : SamplerState(d), device(dev) {
  device->AddPrivateRef();
}

SamplerImpl::~SamplerImpl() {
  device->DeferDestroy(VK_OBJECT_TYPE_SAMPLER, reinterpret_cast<uint64_t>(sampler));
  device->DeferDestroy(VK_OBJECT_TYPE_SAMPLER, reinterpret_cast<uint64_t>(inlineSampler), kInlineLane);
  device->ReleasePrivateRef();
}

namespace {
// False for a value outside the enumeration, with *out left as it was.
bool ToAddress(TEXTURE_ADDRESS_MODE m, VkSamplerAddressMode* out) {
  switch (m) {
    case TEXTURE_ADDRESS_WRAP: *out = VK_SAMPLER_ADDRESS_MODE_REPEAT; return true;
    case TEXTURE_ADDRESS_MIRROR: *out = VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT; return true;
    case TEXTURE_ADDRESS_CLAMP: *out = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE; return true;
    case TEXTURE_ADDRESS_BORDER: *out = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER; return true;
    case TEXTURE_ADDRESS_MIRROR_ONCE: *out = VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE; return true;
  }
  return false;
}
}  // namespace

// Translates the description into a Vulkan create info and makes the main lane's sampler. What
// Vulkan cannot express is refused, apart from the LOD bias and anisotropy, which are clamped.
HRESULT SamplerImpl::Init() {
  const SamplerDesc& d = m_desc;
  VkSamplerCreateInfo ci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  // The filter value encodes linear-ness per stage: mip bit 0, mag bit 2, min bit 4,
  // anisotropic bit 6, comparison bit 7.
  const uint32_t f = d.Filter;
  // 0xD5 is the sum of the five known bits, so any other bit fails here. For example 0x14 is
  // linear min and mag with nearest mip, 0x15 is linear throughout, and 0x02 is refused.
  if (f & ~0xD5u) return E_INVALIDARG;
  const bool aniso = (f & 0x40) != 0;
  // The anisotropic bit makes all three stages linear, so 0x40 alone acts like 0x55. On a device
  // without anisotropy such a sampler therefore still works as a plain trilinear one.
  ci.magFilter = (f & 0x04) || aniso ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
  ci.minFilter = (f & 0x10) || aniso ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
  ci.mipmapMode = (f & 0x01) || aniso ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  if (!ToAddress(d.AddressU, &ci.addressModeU) || !ToAddress(d.AddressV, &ci.addressModeV) ||
      !ToAddress(d.AddressW, &ci.addressModeW))
    return E_INVALIDARG;
  // This mode depends on an optional device capability, so a valid value can still be unsupported.
  for (TEXTURE_ADDRESS_MODE m : {d.AddressU, d.AddressV, d.AddressW})
    if (m == TEXTURE_ADDRESS_MIRROR_ONCE && !device->caps().mirrorClampToEdge) return DXGI_ERROR_UNSUPPORTED;
  // Written as a negated comparison so that a NaN in either LOD limit fails too, as MinLOD >
  // MaxLOD would let it pass. A NaN bias has to be caught here because the clamp below cannot
  // bring it into range.
  if (!(d.MinLOD <= d.MaxLOD) || std::isnan(d.MipLODBias)) return E_INVALIDARG;
  ci.mipLodBias = std::clamp(d.MipLODBias, -15.99f, 15.99f);
  if (aniso && device->caps().samplerAnisotropy) {
    ci.anisotropyEnable = VK_TRUE;
    // A maximum of 0 becomes 1 and one of 64 becomes 16.
    ci.maxAnisotropy = static_cast<float>(std::clamp(d.MaxAnisotropy, 1u, 16u));
  }
  if (f & 0x80) {
    if (d.ComparisonFunc < COMPARISON_NEVER || d.ComparisonFunc > COMPARISON_ALWAYS) return E_INVALIDARG;
    ci.compareEnable = VK_TRUE;
    // The cast relies on both enumerations listing the functions in the same order, with
    // COMPARISON_NEVER at 1 and VK_COMPARE_OP_NEVER at 0. Without the comparison bit
    // ComparisonFunc is neither checked nor used.
    ci.compareOp = static_cast<VkCompareOp>(d.ComparisonFunc - 1);
  }
  ci.minLod = d.MinLOD;
  // VK_LOD_CLAMP_NONE is itself 1000, so a huge limit such as FLT_MAX comes down to it, while 4.5
  // stays 4.5.
  ci.maxLod = d.MaxLOD >= 1000.0f ? VK_LOD_CLAMP_NONE : d.MaxLOD;
  // Vulkan has three border colours; the others cannot be represented.
  const float* c = d.BorderColor;
  // Matched exactly and whatever the address modes, so even a sampler that only wraps is refused
  // if its border colour is, say, half grey.
  if (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0) ci.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
  else if (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 1) ci.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
  else if (c[0] == 1 && c[1] == 1 && c[2] == 1 && c[3] == 1) ci.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
  else return E_INVALIDARG;
  // Kept so that the same sampler can be described again later. The structure has no pNext chain,
  // so the copy does not point at anything local to this call.
  info = ci;
  return device->Check(vkCreateSampler(device->vkDevice(), &ci, nullptr, &sampler));
}

// Does not go through CreateView, as a sampler has no resource and its description is a reference
// that cannot be left out.
HRESULT DeviceImpl::CreateSamplerState(const SamplerDesc& desc, SamplerState** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (m_lost) return DXGI_ERROR_DEVICE_REMOVED;
  auto* s = new SamplerImpl(this, desc);
  return Finish<SamplerState>(s, s->Init(), out);
}

}  // namespace gpu::vk
