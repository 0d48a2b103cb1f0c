#pragma once
// The Vulkan device behind gpu::Device: instance, physical-device choice, queue, memory,
// object creation, deduplicated state objects, pipeline layouts and deferred destruction.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gpu/device.h"
#include "gpu/vulkan/vk_common.h"
#include "gpu/vulkan/vk_resources.h"

namespace gpu::vk {

class ContextImpl;
class InlineLane;
class PipelineCache;

// One descriptor of a pipeline layout: where its data comes from in the context's slots.
struct LayoutBinding {
  uint32_t binding = 0;
  VkDescriptorType type = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
  spirv::BindingKind kind = spirv::BindingKind::UniformBuffer;
  spirv::ImageDim dim = spirv::ImageDim::None;
  uint32_t stage = 0;  // SHADER_STAGE
  uint32_t reg = 0;    // first register
  uint32_t count = 1;
};

// A push-descriptor set layout (set 0) and its pipeline layout, and the same pair on
// the inline lane once a pass there uses it.
struct PipelineLayout {
  VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  VkDescriptorSetLayout inlineSetLayout = VK_NULL_HANDLE;
  VkPipelineLayout inlineLayout = VK_NULL_HANDLE;
  std::vector<LayoutBinding> bindings;
  uint32_t descriptorCount = 0;
  VkPipelineLayout LayoutOn(uint32_t lane) const { return lane == kMainLane ? layout : inlineLayout; }
};

// Makes the Vulkan objects of a layout's bindings on `device`.
HRESULT CreateLayoutObjects(VkDevice device, const std::vector<LayoutBinding>& bindings,
                            VkDescriptorSetLayout* setLayout, VkPipelineLayout* layout);

// What the instance and device creation settled on.
struct DeviceCaps {
  bool software = false;
  bool surfaces = false;  // the instance has the surface extensions
  bool swapchain = false;
  bool fillModeNonSolid = false;
  bool depthClamp = false;
  bool samplerAnisotropy = false;
  bool mirrorClampToEdge = false;
  VkDeviceSize uniformAlign = 256;
  VkDeviceSize storageAlign = 256;
  uint32_t maxPushDescriptors = 32;
  VkFormat depthFormat = VK_FORMAT_D24_UNORM_S8_UINT;
  bool hostMemory = false;  // host-memory import and timeline semaphores (an inline lane)
  Vk13Functions vk13;
};

// Makes the logical device and its queue with what both lanes need (and the swap chain
// when `caps->swapchain`, host-memory import when `caps->hostMemory`); fills the rest of
// `caps` from the physical device.
HRESULT CreateLogicalDeviceOn(VkPhysicalDevice physical, uint32_t queueFamily, DeviceCaps* caps, VkDevice* device,
                              VkQueue* queue);

// An instance with the window-surface extensions when asked, and the validation layer
// with its messages going to `sink` when asked and installed (`*validating` says whether).
HRESULT CreateVkInstance(bool surfaces, bool validation, ValidationSink* sink, VkInstance* instance,
                         VkDebugUtilsMessengerEXT* messenger, bool* surfacesEnabled, bool* validating);
void DestroyVkInstance(VkInstance instance, VkDebugUtilsMessengerEXT messenger);

// The first queue family with graphics and compute.
bool FindQueueFamily(VkPhysicalDevice physical, uint32_t* family);

// What CheckAdapter judges of a physical device.
AdapterOffer DescribeDevice(VkPhysicalDevice physical);

class DeviceImpl final : public Device, public RawBufferSource, public ValidationSink {
public:
  DeviceImpl();
  ~DeviceImpl() override;
  HRESULT Init(const DeviceCreateInfo& info);

  // Device
  DeviceContext* GetImmediateContext() override;
  const AdapterInfo& GetAdapterInfo() const override { return m_adapter; }
  HRESULT GetDeviceRemovedReason() const override { return m_lost ? DXGI_ERROR_DEVICE_REMOVED : S_OK; }
  HRESULT CreateBuffer(const BufferDesc& desc, const SubresourceData* init, Buffer** out) override;
  HRESULT CreateTexture2D(const Texture2DDesc& desc, const SubresourceData* init, Texture2D** out) override;
  HRESULT CreateShaderResourceView(Resource* r, const ShaderResourceViewDesc* d, ShaderResourceView** out) override;
  HRESULT CreateRenderTargetView(Resource* r, const RenderTargetViewDesc* d, RenderTargetView** out) override;
  HRESULT CreateDepthStencilView(Resource* r, const DepthStencilViewDesc* d, DepthStencilView** out) override;
  HRESULT CreateUnorderedAccessView(Resource* r, const UnorderedAccessViewDesc* d,
                                    UnorderedAccessView** out) override;
  HRESULT CreateSamplerState(const SamplerDesc& desc, SamplerState** out) override;
  HRESULT CreateVertexShader(const void* code, size_t size, VertexShader** out) override;
  HRESULT CreateGeometryShader(const void* code, size_t size, GeometryShader** out) override;
  HRESULT CreatePixelShader(const void* code, size_t size, PixelShader** out) override;
  HRESULT CreateComputeShader(const void* code, size_t size, ComputeShader** out) override;
  HRESULT CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* vsCode,
                            size_t vsSize, InputLayout** out) override;
  HRESULT CreateRasterizerState(const RasterizerDesc& desc, RasterizerState** out) override;
  HRESULT CreateDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** out) override;
  HRESULT CreateBlendState(const BlendDesc& desc, BlendState** out) override;
  HRESULT CreateSwapChain(SDL_Window* window, const SwapChainDesc& desc, SwapChain** out) override;
  HRESULT CreateHeadlessSwapChain(const SwapChainDesc& desc, SwapChain** out) override;
  HRESULT PrecompilePipeline(const PipelineDesc& desc) override;
  std::vector<std::string> GetValidationMessages() const override;
  void ClearValidationMessages() override;
  bool HasInlineLane() const override { return m_inline != nullptr; }
  void WaitIdle() override;

  // Private references: objects keep the Vulkan device alive after the last public
  // reference to the Device is gone.
  void AddPrivateRef() { ++m_privateRefs; }
  void ReleasePrivateRef();

  // Backend services.
  VkDevice vkDevice() const override { return m_device; }
  VkPhysicalDevice vkPhysical() const { return m_physical; }
  VkInstance vkInstance() const { return m_instance; }
  VkQueue queue() const { return m_queue; }
  uint32_t queueFamily() const { return m_queueFamily; }
  const DeviceCaps& caps() const { return m_caps; }
  const Vk13Functions& vk13() const { return m_caps.vk13; }
  ContextImpl* context() { return m_context.get(); }
  PipelineCache* pipelines() { return m_pipelines.get(); }
  // The CPU device's second lane for small targets; null elsewhere.
  InlineLane* inlineLane() const { return m_inline.get(); }
  bool validating() const { return m_validating; }
  bool lost() const { return m_lost; }
  // Notes a failed Vulkan call; a lost device stays lost.
  HRESULT Check(VkResult result);
  void MarkLost() { m_lost = true; }

  // Allocates and binds memory for a buffer or image; host-visible memory is mapped.
  HRESULT AllocateBufferMemory(VkBuffer buffer, bool hostVisible, Memory* out);
  // `shared`: in a host block both lanes import.
  HRESULT AllocateImageMemory(VkImage image, Memory* out, bool shared);
  // Returns memory the device no longer uses, now.
  void FreeMemory(const Memory& memory) { m_memory.Free(memory); }
  MemoryAllocator& memory() { return m_memory; }
  HRESULT CreateRawBuffer(VkDeviceSize size, VkBufferUsageFlags usage, bool hostVisible,
                          VkBuffer* buffer, Memory* memory) override;
  void DestroyRawBuffer(VkBuffer buffer, const Memory& memory) override;
  // A resource's own buffer: in host memory both lanes import when there is an inline lane.
  HRESULT CreateStorageBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer* buffer, Memory* memory);

  // Runs `record` in a one-off command buffer and waits for it (creation uploads).
  template <class F>
  HRESULT RunOneShot(F&& record) {
    VkCommandBuffer cmd;
    HRESULT hr = BeginOneShot(&cmd);
    if (FAILED(hr)) return hr;
    record(cmd);
    return EndOneShot(cmd);
  }

  // Queues a handle of a lane for destruction after the frames that may use it have
  // completed; a resource's memory goes after the handles bound to it.
  void DeferDestroy(VkObjectType type, uint64_t handle, uint32_t lane = kMainLane);
  void DeferFree(const Memory& memory);
  // Destroys what the completed frames no longer need.
  void CollectGarbage(uint64_t completedSerial);

  // Pipeline layout for a set of reflected shaders (cached).
  const PipelineLayout* GetPipelineLayout(const spirv::Module* const* modules, uint32_t count,
                                          HRESULT* hr);

  // State objects are deduplicated; an object leaving removes itself from its list.
  void ForgetState(const Object* state);
  RasterizerImpl* defaultRasterizer() const { return m_defaultRS; }
  DepthStencilImpl* defaultDepthStencil() const { return m_defaultDSS; }
  BlendImpl* defaultBlend() const { return m_defaultBS; }
  SamplerImpl* defaultSampler() const { return m_defaultSampler; }
  // What an empty texture slot reads: transparent black, 2D or cube.
  SRVImpl* emptyTexture(spirv::ImageDim dim) const { return dim == spirv::ImageDim::Cube ? m_emptyCube : m_empty2D; }

  void AddValidationMessage(std::string message) override;

  // Reflections of the vertex-shader code this device accepted, by the code's bytes:
  // input layouts are made against the same code, and checking it a second time would
  // double the start-up cost of validation. Null for code not seen.
  const spirv::Module* AcceptedVertexCode(const void* code, size_t size) const;
  void RememberVertexCode(const void* code, size_t size, const spirv::Module& reflection);

protected:
  void FinalRelease() override;

private:
  HRESULT CreateInstance(const DeviceCreateInfo& info);
  HRESULT PickPhysicalDevice();
  HRESULT CreateLogicalDevice();
  HRESULT BeginOneShot(VkCommandBuffer* cmd);
  HRESULT EndOneShot(VkCommandBuffer cmd);
  template <class T, class CoreT>
  HRESULT CreateShader(const void* code, size_t size, spirv::Stage stage, T** out);

  VkInstance m_instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT m_messenger = VK_NULL_HANDLE;
  VkPhysicalDevice m_physical = VK_NULL_HANDLE;
  VkDevice m_device = VK_NULL_HANDLE;
  VkQueue m_queue = VK_NULL_HANDLE;
  uint32_t m_queueFamily = 0;
  VkPhysicalDeviceMemoryProperties m_memProps{};
  DeviceCaps m_caps;
  AdapterInfo m_adapter;
  bool m_lost = false;
  bool m_publicGone = false;
  std::unordered_map<std::string, spirv::Module> m_vertexCode;
  uint32_t m_privateRefs = 0;

  VkCommandPool m_oneShotPool = VK_NULL_HANDLE;
  VkFence m_oneShotFence = VK_NULL_HANDLE;

  std::unique_ptr<InlineLane> m_inline;
  std::unique_ptr<ContextImpl> m_context;
  std::unique_ptr<PipelineCache> m_pipelines;
  bool m_validating = false;
  bool m_printMessages = false;  // on stderr as they come

  struct Garbage {
    uint64_t serial;
    VkObjectType type;
    uint64_t handle;
    uint32_t lane;
  };
  std::vector<Garbage> m_garbage;
  struct MemoryGarbage {
    uint64_t serial;
    Memory memory;
  };
  std::vector<MemoryGarbage> m_memoryGarbage;
  MemoryAllocator m_memory;

  std::unordered_map<std::string, std::unique_ptr<PipelineLayout>> m_layouts;
  std::vector<RasterizerImpl*> m_rasterizers;
  std::vector<DepthStencilImpl*> m_depthStencils;
  std::vector<BlendImpl*> m_blends;
  RasterizerImpl* m_defaultRS = nullptr;
  DepthStencilImpl* m_defaultDSS = nullptr;
  BlendImpl* m_defaultBS = nullptr;
  SamplerImpl* m_defaultSampler = nullptr;
  SRVImpl* m_empty2D = nullptr;
  SRVImpl* m_emptyCube = nullptr;

  mutable std::mutex m_messagesMutex;
  std::vector<std::string> m_messages;
  std::function<void(const char*)> m_onMessage;
};

}  // namespace gpu::vk
