#pragma once
// Backend objects behind the API's buffers, textures, views, samplers, states, shaders
// and input layouts. Vulkan handles are handed to the device's deferred-destruction list
// when an object dies, so a frame still in flight can finish using them.
#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/input_layout.h"
#include "gpu/objects.h"
#include "gpu/spirv_reflect.h"
#include "gpu/vulkan/vk_common.h"
#include "gpu/vulkan/vk_memory.h"

namespace gpu::vk {

class DeviceImpl;
struct PipelineLayout;

// What makes host-visible scratch buffers (upload rings, read-back): the device, or its
// inline lane.
class RawBufferSource {
public:
  virtual ~RawBufferSource() = default;
  virtual VkDevice vkDevice() const = 0;
  virtual HRESULT CreateRawBuffer(VkDeviceSize size, VkBufferUsageFlags usage, bool hostVisible, VkBuffer* buffer,
                                  Memory* memory) = 0;
  virtual void DestroyRawBuffer(VkBuffer buffer, const Memory& memory) = 0;
};

// The lanes a context records on: the device itself, and on the CPU device a second one
// without rasterizer threads for small targets (vk_inline_lane.h).
constexpr uint32_t kMainLane = 0;
constexpr uint32_t kInlineLane = 1;
constexpr uint32_t kLaneCount = 2;

// How a view sees its texture, kept to make the same view on the inline lane.
struct ViewShape {
  VkImageViewType type = VK_IMAGE_VIEW_TYPE_2D;
  VkImageAspectFlags aspect = 0;
  uint32_t mip = 0, mips = 1, layer = 0, layers = 1;
};

class BufferImpl final : public Buffer {
public:
  BufferImpl(DeviceImpl* device, const BufferDesc& desc);
  ~BufferImpl() override;
  HRESULT Init(const SubresourceData* initialData);

  bool IsDynamic() const { return m_desc.Usage == USAGE_DYNAMIC; }
  bool IsStaging() const { return m_desc.Usage == USAGE_STAGING; }
  VkBufferUsageFlags Usage() const;
  VkBuffer BufferOn(uint32_t lane) const { return lane == kMainLane ? buffer : inlineBuffer; }
  // Forgets the slices: the next use copies the shadow into a fresh one.
  void DropSlices() {
    for (Slice& s : slices) s.serial = 0;
  }

  DeviceImpl* device;
  VkBuffer buffer = VK_NULL_HANDLE;  // own storage (not for dynamic buffers)
  // On a device with an inline lane, in a host block both lanes import.
  Memory memory;
  VkBuffer inlineBuffer = VK_NULL_HANDLE;  // the same storage on the inline lane
  // Dynamic buffers: the latest contents (Map writes here) and, per lane, the ring slice
  // that holds them for the frame of its serial.
  std::vector<uint8_t> shadow;
  struct Slice {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    uint64_t serial = 0;
  } slices[kLaneCount];
  // Staging: the serial of the last frame that wrote it (Map waits for it).
  uint64_t lastGpuWrite = 0;
  bool mapped = false;
};

class TextureImpl final : public Texture2D {
public:
  TextureImpl(DeviceImpl* device, const Texture2DDesc& desc);
  ~TextureImpl() override;
  HRESULT Init(const SubresourceData* initialData);

  uint32_t SubresourceCount() const { return m_desc.MipLevels * m_desc.ArraySize; }
  uint32_t MipWidth(uint32_t mip) const { return (m_desc.Width >> mip) ? (m_desc.Width >> mip) : 1; }
  uint32_t MipHeight(uint32_t mip) const { return (m_desc.Height >> mip) ? (m_desc.Height >> mip) : 1; }
  bool IsStaging() const { return m_desc.Usage == USAGE_STAGING; }
  // Byte offset of a subresource inside a staging texture's linear buffer.
  VkDeviceSize StagingOffset(uint32_t subresource) const;
  // The image's creation parameters (both lanes make it alike; `external` for host memory).
  VkImageCreateInfo CreateInfo(const VkExternalMemoryImageCreateInfo* external) const;
  VkImage ImageOn(uint32_t lane) const { return lane == kMainLane ? image : inlineImage; }
  std::vector<VkImageLayout>& LayoutsOn(uint32_t lane) { return lane == kMainLane ? layouts : inlineLayouts; }
  const std::vector<VkImageLayout>& LayoutsOn(uint32_t lane) const {
    return lane == kMainLane ? layouts : inlineLayouts;
  }

  DeviceImpl* device;
  VkFormat format = VK_FORMAT_UNDEFINED;
  VkImageAspectFlags aspect = 0;
  VkImage image = VK_NULL_HANDLE;
  Memory memory;  // as a buffer's
  std::vector<VkImageLayout> layouts;  // per subresource (slice-major)
  // The same image on the inline lane, over the same host memory, with its own layouts.
  VkImage inlineImage = VK_NULL_HANDLE;
  std::vector<VkImageLayout> inlineLayouts;
  // Staging textures are a linear host buffer, tightly packed, subresources in order.
  VkBuffer stagingBuffer = VK_NULL_HANDLE;
  uint64_t lastGpuWrite = 0;
  uint32_t bindCount = 0;  // render-target or depth bindings currently active
  uint32_t pendingClears = 0;  // clears the context holds back for the next pass
};

class SRVImpl final : public ShaderResourceView {
public:
  SRVImpl(DeviceImpl* device, Resource* r, const ShaderResourceViewDesc& d);
  ~SRVImpl() override;
  HRESULT Init();

  VkImageView ViewOn(uint32_t lane) const { return lane == kMainLane ? view : inlineView; }

  DeviceImpl* device;
  TextureImpl* texture = nullptr;  // texture views
  BufferImpl* buffer = nullptr;    // structured buffer views
  VkImageView view = VK_NULL_HANDLE;
  VkImageView inlineView = VK_NULL_HANDLE;
  ViewShape shape;
  spirv::ImageDim dim = spirv::ImageDim::None;
  uint32_t firstMip = 0, mipCount = 1, firstLayer = 0, layerCount = 1;
  VkDeviceSize offset = 0, range = 0;
};

class RTVImpl final : public RenderTargetView {
public:
  RTVImpl(DeviceImpl* device, Resource* r, const RenderTargetViewDesc& d);
  ~RTVImpl() override;
  HRESULT Init();

  VkImageView ViewOn(uint32_t lane) const { return lane == kMainLane ? view : inlineView; }

  DeviceImpl* device;
  TextureImpl* texture = nullptr;
  VkImageView view = VK_NULL_HANDLE;
  VkImageView inlineView = VK_NULL_HANDLE;
  ViewShape shape;
  uint32_t subresource = 0;
  uint32_t width = 0, height = 0;
};

class DSVImpl final : public DepthStencilView {
public:
  DSVImpl(DeviceImpl* device, Resource* r, const DepthStencilViewDesc& d);
  ~DSVImpl() override;
  HRESULT Init();

  VkImageView ViewOn(uint32_t lane) const { return lane == kMainLane ? view : inlineView; }

  DeviceImpl* device;
  TextureImpl* texture = nullptr;
  VkImageView view = VK_NULL_HANDLE;
  VkImageView inlineView = VK_NULL_HANDLE;
  ViewShape shape;
  uint32_t subresource = 0;
  uint32_t width = 0, height = 0;
};

class UAVImpl final : public UnorderedAccessView {
public:
  UAVImpl(DeviceImpl* device, Resource* r, const UnorderedAccessViewDesc& d);
  HRESULT Init();

  DeviceImpl* device;
  BufferImpl* buffer = nullptr;
  VkDeviceSize offset = 0, range = 0;
};

class SamplerImpl final : public SamplerState {
public:
  SamplerImpl(DeviceImpl* device, const SamplerDesc& d);
  ~SamplerImpl() override;
  HRESULT Init();

  VkSampler SamplerOn(uint32_t lane) const { return lane == kMainLane ? sampler : inlineSampler; }

  DeviceImpl* device;
  VkSampler sampler = VK_NULL_HANDLE;
  VkSampler inlineSampler = VK_NULL_HANDLE;
  VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
};

class RasterizerImpl final : public RasterizerState {
public:
  RasterizerImpl(DeviceImpl* device, const RasterizerDesc& d) : RasterizerState(d), device(device) {}
  ~RasterizerImpl() override;
  DeviceImpl* device;
};

class DepthStencilImpl final : public DepthStencilState {
public:
  DepthStencilImpl(DeviceImpl* device, const DepthStencilDesc& d) : DepthStencilState(d), device(device) {}
  ~DepthStencilImpl() override;
  DeviceImpl* device;
};

class BlendImpl final : public BlendState {
public:
  BlendImpl(DeviceImpl* device, const BlendDesc& d) : BlendState(d), device(device) {}
  ~BlendImpl() override;
  DeviceImpl* device;
};

// What every shader stage object holds: its module and its reflection.
struct ShaderCore {
  VkShaderModule ModuleOn(uint32_t lane) const { return lane == kMainLane ? module : inlineModule; }

  DeviceImpl* device = nullptr;
  VkShaderModule module = VK_NULL_HANDLE;
  // The inline lane's module, made from the kept words when a pass there first needs it.
  VkShaderModule inlineModule = VK_NULL_HANDLE;
  std::vector<uint32_t> words;
  spirv::Module reflection;
  HRESULT Init(DeviceImpl* device, const void* code, size_t size, spirv::Stage stage);
  void Destroy();
};

class VSImpl final : public VertexShader {
public:
  ~VSImpl() override { core.Destroy(); }
  ShaderCore core;
};
class GSImpl final : public GeometryShader {
public:
  ~GSImpl() override { core.Destroy(); }
  // Its reflection's geometryInput is the primitive a draw must feed it.
  ShaderCore core;
};
class PSImpl final : public PixelShader {
public:
  ~PSImpl() override { core.Destroy(); }
  ShaderCore core;
};
class CSImpl final : public ComputeShader {
public:
  ~CSImpl() override;
  ShaderCore core;
  const PipelineLayout* layout = nullptr;
  VkPipeline pipeline = VK_NULL_HANDLE;
};

class InputLayoutImpl final : public InputLayout {
public:
  std::vector<LayoutElement> elements;
  uint32_t slotCount = 0;  // highest slot used + 1
};

// An image view of `shape` on any lane's image.
VkResult MakeViewOn(VkDevice device, VkImage image, VkFormat format, const ViewShape& shape, VkImageView* out);

template <class To, class From>
To* Impl(From* p) {
  return static_cast<To*>(p);
}

}  // namespace gpu::vk
