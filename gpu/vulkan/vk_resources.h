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

namespace gpu::vk {

class DeviceImpl;
struct PipelineLayout;

// Device memory bound to one buffer or image; `mapped` is set for host-visible memory.
struct Memory {
  VkDeviceMemory memory = VK_NULL_HANDLE;
  void* mapped = nullptr;
};

class BufferImpl final : public Buffer {
public:
  BufferImpl(DeviceImpl* device, const BufferDesc& desc);
  ~BufferImpl() override;
  HRESULT Init(const SubresourceData* initialData);

  bool IsDynamic() const { return m_desc.Usage == USAGE_DYNAMIC; }
  bool IsStaging() const { return m_desc.Usage == USAGE_STAGING; }

  DeviceImpl* device;
  VkBuffer buffer = VK_NULL_HANDLE;  // own storage (not for dynamic buffers)
  Memory memory;
  // Dynamic buffers: the latest contents (Map writes here) and the ring slice that holds
  // them for the frame of `sliceSerial`.
  std::vector<uint8_t> shadow;
  VkBuffer sliceBuffer = VK_NULL_HANDLE;
  VkDeviceSize sliceOffset = 0;
  uint64_t sliceSerial = 0;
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

  DeviceImpl* device;
  VkFormat format = VK_FORMAT_UNDEFINED;
  VkImageAspectFlags aspect = 0;
  VkImage image = VK_NULL_HANDLE;
  Memory memory;
  std::vector<VkImageLayout> layouts;  // per subresource (slice-major)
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

  DeviceImpl* device;
  TextureImpl* texture = nullptr;  // texture views
  BufferImpl* buffer = nullptr;    // structured buffer views
  VkImageView view = VK_NULL_HANDLE;
  spirv::ImageDim dim = spirv::ImageDim::None;
  uint32_t firstMip = 0, mipCount = 1, firstLayer = 0, layerCount = 1;
  VkDeviceSize offset = 0, range = 0;
};

class RTVImpl final : public RenderTargetView {
public:
  RTVImpl(DeviceImpl* device, Resource* r, const RenderTargetViewDesc& d);
  ~RTVImpl() override;
  HRESULT Init();

  DeviceImpl* device;
  TextureImpl* texture = nullptr;
  VkImageView view = VK_NULL_HANDLE;
  uint32_t subresource = 0;
  uint32_t width = 0, height = 0;
};

class DSVImpl final : public DepthStencilView {
public:
  DSVImpl(DeviceImpl* device, Resource* r, const DepthStencilViewDesc& d);
  ~DSVImpl() override;
  HRESULT Init();

  DeviceImpl* device;
  TextureImpl* texture = nullptr;
  VkImageView view = VK_NULL_HANDLE;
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

  DeviceImpl* device;
  VkSampler sampler = VK_NULL_HANDLE;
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
  DeviceImpl* device = nullptr;
  VkShaderModule module = VK_NULL_HANDLE;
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

template <class To, class From>
To* Impl(From* p) {
  return static_cast<To*>(p);
}

}  // namespace gpu::vk
