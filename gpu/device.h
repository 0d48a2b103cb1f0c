#pragma once
// The device: creates every object of the API and owns the immediate context. Creation
// functions return S_OK and one reference in *out, or a failure code and leave *out null:
// E_INVALIDARG (bad description or byte code), E_OUTOFMEMORY, DXGI_ERROR_UNSUPPORTED,
// DXGI_ERROR_DEVICE_REMOVED (lost device), E_FAIL (anything else).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/sysResult.h"
#include "gpu/context.h"
#include "gpu/objects.h"
#include "gpu/swap_chain.h"

struct SDL_Window;

namespace gpu {

// Facts about a physical device, for the settings dialog and the device owner.
struct AdapterInfo {
  std::string Description;           // the device's name
  uint64_t DedicatedVideoMemory = 0; // bytes of device-local memory (largest heap)
  uint32_t VendorId = 0;
  uint32_t DeviceId = 0;
  bool Software = false;             // a CPU implementation
};

// Adapter `index` in the system's order (0 is "the first adapter"). DXGI_ERROR_NOT_FOUND
// past the end; DXGI_ERROR_UNSUPPORTED without a Vulkan 1.3 loader.
HRESULT GetAdapterInfo(uint32_t index, AdapterInfo* info);

// The adapter that CreateDevice renders on, found by the same choice: the one to name
// to the user. DXGI_ERROR_UNSUPPORTED when no adapter is suitable or there is no Vulkan
// 1.3 loader.
HRESULT GetPreferredAdapterInfo(AdapterInfo* info);

// What the choice of adapter reads of one adapter's Vulkan driver.
struct AdapterOffer {
  std::string Name;
  uint32_t ApiVersion = 0;  // Vulkan's packing: major << 22 | minor << 12 | patch
  std::vector<std::string> Extensions;
  // Features of Vulkan 1.3, or of the extensions that brought them to a 1.2 device
  // (extended dynamic state has no feature of its own in 1.3: true there).
  bool DynamicRendering = false;
  bool Synchronization2 = false;
  bool ExtendedDynamicState = false;
  bool NullDescriptor = false;  // of VK_EXT_robustness2
  bool GeometryShader = false;
  uint32_t MaxComputeWorkGroupInvocations = 0;
  uint32_t MaxComputeWorkGroupSize[3] = {0, 0, 0};
  bool GraphicsComputeQueue = false;  // a queue family with both
};

// Whether the backend can run on an adapter, and how.
struct AdapterVerdict {
  bool Suitable = false;
  bool Core13 = false;  // Vulkan 1.3's own entry points; else the extensions' (a 1.2 driver)
  std::string Reason;   // why not, for "gpu: <name>: <reason>"
};

// The backend needs Vulkan 1.3, or 1.2 with VK_KHR_dynamic_rendering,
// VK_KHR_synchronization2 and VK_EXT_extended_dynamic_state; push descriptors, null
// descriptors, geometry shaders, a graphics and compute queue, and compute groups of
// 1024 x 1 x 1 threads. The reason names everything that is missing.
AdapterVerdict CheckAdapter(const AdapterOffer& offer);

// What the choice of adapter knows of one adapter.
struct AdapterCandidate {
  bool Suitable = false;  // offers everything the backend needs
  bool Software = false;  // a CPU implementation
};

// The index of the adapter that CreateDevice takes from candidates in the system's
// order: the first suitable hardware adapter, else the first suitable CPU one (which
// works everywhere, only slower); -1 when none is suitable.
int ChooseAdapter(const std::vector<AdapterCandidate>& candidates);

struct DeviceCreateInfo {
  // Loads the validation layer (with synchronization validation) and records every
  // message it reports; see Device::GetValidationMessages. The environment variable
  // VORTEX_GPU_VALIDATION=1 turns it on as well, and then each message is also printed
  // on stderr ("gpu: validation: ...").
  bool EnableValidation = false;
  // Called for each validation message as it is reported (optional).
  std::function<void(const char*)> OnValidationMessage;
  // Include the instance extensions for window surfaces (needs SDL's video subsystem to
  // be initialised for the windowing system's extension names). Off: headless only.
  bool EnableWindowSurfaces = true;
};

// Everything one pipeline is built from; see Device::PrecompilePipeline.
struct PipelineDesc {
  VertexShader* VS = nullptr;
  GeometryShader* GS = nullptr;
  PixelShader* PS = nullptr;
  InputLayout* Layout = nullptr;
  PRIMITIVE_TOPOLOGY Topology = PRIMITIVE_TOPOLOGY_TRIANGLELIST;
  RasterizerState* Rasterizer = nullptr;   // null: default state
  DepthStencilState* DepthStencil = nullptr;
  BlendState* Blend = nullptr;
  uint32_t NumRenderTargets = 1;
  FORMAT RTVFormats[kRenderTargetSlots] = {FORMAT_R8G8B8A8_UNORM};
  FORMAT DSVFormat = FORMAT_UNKNOWN;
};

class Device : public Object {
public:
  // The immediate context (borrowed: lives as long as the device; no reference added).
  virtual DeviceContext* GetImmediateContext() = 0;
  virtual const AdapterInfo& GetAdapterInfo() const = 0;
  // S_OK while usable; DXGI_ERROR_DEVICE_REMOVED once the device is lost.
  virtual HRESULT GetDeviceRemovedReason() const = 0;

  virtual HRESULT CreateBuffer(const BufferDesc& desc, const SubresourceData* initialData,
                               Buffer** out) = 0;
  // initialData: null, or one entry per subresource (slice-major, see SubresourceData).
  virtual HRESULT CreateTexture2D(const Texture2DDesc& desc, const SubresourceData* initialData,
                                  Texture2D** out) = 0;
  // desc null: the whole resource in its own format (cube textures as cubes).
  virtual HRESULT CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc,
                                           ShaderResourceView** out) = 0;
  virtual HRESULT CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc,
                                         RenderTargetView** out) = 0;
  virtual HRESULT CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc,
                                         DepthStencilView** out) = 0;
  virtual HRESULT CreateUnorderedAccessView(Resource* resource,
                                            const UnorderedAccessViewDesc* desc,
                                            UnorderedAccessView** out) = 0;
  virtual HRESULT CreateSamplerState(const SamplerDesc& desc, SamplerState** out) = 0;

  // Shaders from SPIR-V byte code (checked before it reaches the driver: E_INVALIDARG
  // for anything that is not a well-formed module of the right stage).
  virtual HRESULT CreateVertexShader(const void* code, size_t size, VertexShader** out) = 0;
  virtual HRESULT CreateGeometryShader(const void* code, size_t size, GeometryShader** out) = 0;
  virtual HRESULT CreatePixelShader(const void* code, size_t size, PixelShader** out) = 0;
  virtual HRESULT CreateComputeShader(const void* code, size_t size, ComputeShader** out) = 0;

  // Matches the elements to the vertex shader's inputs by semantic name (case-insensitive)
  // and index. E_INVALIDARG when an input of the shader has no element, or an element's
  // format does not fit the input.
  virtual HRESULT CreateInputLayout(const InputElementDesc* elements, uint32_t count,
                                    const void* vsCode, size_t vsSize, InputLayout** out) = 0;

  virtual HRESULT CreateRasterizerState(const RasterizerDesc& desc, RasterizerState** out) = 0;
  virtual HRESULT CreateDepthStencilState(const DepthStencilDesc& desc,
                                          DepthStencilState** out) = 0;
  virtual HRESULT CreateBlendState(const BlendDesc& desc, BlendState** out) = 0;

  // A swap chain on an SDL window (its Vulkan surface); the window must have been
  // created with SDL_WINDOW_VULKAN. Headless: no window, buffer 0 of the given size.
  virtual HRESULT CreateSwapChain(SDL_Window* window, const SwapChainDesc& desc,
                                  SwapChain** out) = 0;
  virtual HRESULT CreateHeadlessSwapChain(const SwapChainDesc& desc, SwapChain** out) = 0;

  // Builds (and caches) the pipeline for this state ahead of its first draw.
  virtual HRESULT PrecompilePipeline(const PipelineDesc& desc) = 0;

  // Messages the validation layer reported so far (empty unless validation is on).
  virtual std::vector<std::string> GetValidationMessages() const = 0;
  virtual void ClearValidationMessages() = 0;
  // Whether the CPU device draws small targets on a second device without rasterizer
  // threads (VORTEX_GPU_INLINE; only where the driver can share memory with it).
  virtual bool HasInlineLane() const = 0;
  // Waits until the GPU has finished all submitted work.
  virtual void WaitIdle() = 0;
};

// Validation messages that the devices of this process have reported so far. With
// VORTEX_GPU_VALIDATION=1 each is also printed on stderr as it comes.
uint64_t ValidationMessagesReported();

// Creates the device and its immediate context on the first hardware device that passes
// CheckAdapter, else on the CPU device (with a one-line notice on stderr); every device
// passed over is named on stderr with its reason, once per process.
// *context is borrowed from the device (no reference of its own: do not Release it; it
// goes with the device). DXGI_ERROR_UNSUPPORTED when no device qualifies.
HRESULT CreateDevice(const DeviceCreateInfo& info, Device** device, DeviceContext** context);

}  // namespace gpu
