#pragma once
// The immediate context. Set calls (vk_context_state.cpp) compare, take references and
// mark dirty bits; draws (vk_context_draw.cpp) resolve the pipeline, rendering and
// descriptors once per draw; barriers, layouts and held-back clears live in
// vk_context_sync.cpp; copies, maps and read-back in vk_context_copy.cpp. On the CPU
// device it records on two lanes (vk_inline_lane.h): passes into small targets on the
// device without rasterizer threads, everything else on the main one.
#include <cstdint>
#include <vector>

#include "gpu/context.h"
#include "gpu/vulkan/vk_device.h"
#include "gpu/vulkan/vk_pipeline_cache.h"
#include "gpu/vulkan/vk_upload_ring.h"

namespace gpu::vk {

class SwapChainImpl;

inline uint64_t IdOf(const Object* o) { return o ? o->GetId() : 0; }

// Everything a context binds. Every non-null pointer holds one reference.
struct BoundState {
  InputLayoutImpl* layout = nullptr;
  BufferImpl* vertexBuffers[kVertexBufferSlots] = {};
  uint32_t strides[kVertexBufferSlots] = {};
  uint32_t offsets[kVertexBufferSlots] = {};
  BufferImpl* indexBuffer = nullptr;
  FORMAT indexFormat = FORMAT_R32_UINT;
  uint32_t indexOffset = 0;
  PRIMITIVE_TOPOLOGY topology = PRIMITIVE_TOPOLOGY_UNDEFINED;

  VSImpl* vs = nullptr;
  GSImpl* gs = nullptr;
  PSImpl* ps = nullptr;
  CSImpl* cs = nullptr;
  struct Stage {
    BufferImpl* constantBuffers[kConstantBufferSlots] = {};
    SRVImpl* resources[kShaderResourceSlots] = {};
    SamplerImpl* samplers[kSamplerSlots] = {};
  } stages[4];
  UAVImpl* uavs[kUnorderedAccessSlots] = {};

  RasterizerImpl* rasterizer = nullptr;
  Viewport viewport;
  bool viewportSet = false;

  RTVImpl* targets[kRenderTargetSlots] = {};
  uint32_t numTargets = 0;
  DSVImpl* depth = nullptr;
  DepthStencilImpl* depthStencil = nullptr;
  uint32_t stencilRef = 0;
  BlendImpl* blend = nullptr;
  float blendFactor[4] = {1, 1, 1, 1};
  uint32_t sampleMask = 0xFFFFFFFFu;
};

// Calls `f(Object*)` for every object a state refers to.
template <class F>
void ForEachObject(const BoundState& s, F&& f) {
  f(s.layout);
  for (auto* b : s.vertexBuffers) f(b);
  f(s.indexBuffer);
  f(s.vs);
  f(s.gs);
  f(s.ps);
  f(s.cs);
  for (const auto& st : s.stages) {
    for (auto* b : st.constantBuffers) f(b);
    for (auto* v : st.resources) f(v);
    for (auto* v : st.samplers) f(v);
  }
  for (auto* u : s.uavs) f(u);
  f(s.rasterizer);
  for (auto* t : s.targets) f(t);
  f(s.depth);
  f(s.depthStencil);
  f(s.blend);
}

class StateBlockImpl final : public StateBlock {
public:
  ~StateBlockImpl() override;
  BoundState state;
};

class ContextImpl final : public DeviceContext {
public:
  static constexpr uint32_t kFramesInFlight = 2;

  explicit ContextImpl(DeviceImpl* device);
  ~ContextImpl() override;
  HRESULT Init();
  // Drops every binding (device shutdown) and waits for the GPU.
  void Shutdown();

  uint32_t AddRef() override { return m_device->AddRef(); }
  uint32_t Release() override { return m_device->Release(); }
  Device* GetDevice() override { return m_device; }

  void IASetInputLayout(InputLayout* layout) override;
  void IASetVertexBuffers(uint32_t startSlot, uint32_t num, Buffer* const* buffers,
                          const uint32_t* strides, const uint32_t* offsets) override;
  void IASetIndexBuffer(Buffer* buffer, FORMAT format, uint32_t offset) override;
  void IASetPrimitiveTopology(PRIMITIVE_TOPOLOGY topology) override;
  void VSSetShader(VertexShader* shader) override;
  void GSSetShader(GeometryShader* shader) override;
  void PSSetShader(PixelShader* shader) override;
  void CSSetShader(ComputeShader* shader) override;
  void VSSetConstantBuffers(uint32_t s, uint32_t n, Buffer* const* b) override { SetCBs(0, s, n, b, Call::VSSetConstantBuffers); }
  void GSSetConstantBuffers(uint32_t s, uint32_t n, Buffer* const* b) override { SetCBs(1, s, n, b, Call::GSSetConstantBuffers); }
  void PSSetConstantBuffers(uint32_t s, uint32_t n, Buffer* const* b) override { SetCBs(2, s, n, b, Call::PSSetConstantBuffers); }
  void CSSetConstantBuffers(uint32_t s, uint32_t n, Buffer* const* b) override { SetCBs(3, s, n, b, Call::CSSetConstantBuffers); }
  void VSSetShaderResources(uint32_t s, uint32_t n, ShaderResourceView* const* v) override { SetSRVs(0, s, n, v, Call::VSSetShaderResources); }
  void GSSetShaderResources(uint32_t s, uint32_t n, ShaderResourceView* const* v) override { SetSRVs(1, s, n, v, Call::GSSetShaderResources); }
  void PSSetShaderResources(uint32_t s, uint32_t n, ShaderResourceView* const* v) override { SetSRVs(2, s, n, v, Call::PSSetShaderResources); }
  void CSSetShaderResources(uint32_t s, uint32_t n, ShaderResourceView* const* v) override { SetSRVs(3, s, n, v, Call::CSSetShaderResources); }
  void VSSetSamplers(uint32_t s, uint32_t n, SamplerState* const* v) override { SetSamplers(0, s, n, v, Call::VSSetSamplers); }
  void GSSetSamplers(uint32_t s, uint32_t n, SamplerState* const* v) override { SetSamplers(1, s, n, v, Call::GSSetSamplers); }
  void PSSetSamplers(uint32_t s, uint32_t n, SamplerState* const* v) override { SetSamplers(2, s, n, v, Call::PSSetSamplers); }
  void CSSetSamplers(uint32_t s, uint32_t n, SamplerState* const* v) override { SetSamplers(3, s, n, v, Call::CSSetSamplers); }
  void CSSetUnorderedAccessViews(uint32_t startSlot, uint32_t num, UnorderedAccessView* const* views,
                                 const uint32_t* initialCounts) override;
  void RSSetState(RasterizerState* state) override;
  void RSSetViewports(uint32_t num, const Viewport* viewports) override;
  void OMSetRenderTargets(uint32_t num, RenderTargetView* const* views, DepthStencilView* depth) override;
  void OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilRef) override;
  void OMSetBlendState(BlendState* state, const float factor[4], uint32_t sampleMask) override;
  void ClearRenderTargetView(RenderTargetView* view, const float color[4]) override;
  void ClearDepthStencilView(DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil) override;
  HRESULT Map(Resource* resource, uint32_t subresource, MAP type, uint32_t flags,
              MappedSubresource* mapped) override;
  void Unmap(Resource* resource, uint32_t subresource) override;
  void UpdateSubresource(Resource* dst, uint32_t subresource, const Box* box, const void* data,
                         uint32_t rowPitch, uint32_t depthPitch) override;
  void CopyResource(Resource* dst, Resource* src) override;
  void GenerateMips(ShaderResourceView* view) override;
  void Draw(uint32_t vertexCount, uint32_t startVertex) override;
  void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override;
  void DrawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertex,
                     uint32_t startInstance) override;
  void DrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndex,
                            int32_t baseVertex, uint32_t startInstance) override;
  void Dispatch(uint32_t x, uint32_t y, uint32_t z) override;
  void ClearState() override;
  void Flush() override;
  HRESULT PrecompileCurrentPipeline() override;
  HRESULT SaveState(StateBlock** block) override;
  void RestoreState(StateBlock* block) override;
  HRESULT ReadbackRGBA8(Texture2D* texture, uint32_t subresource, std::vector<uint8_t>* pixels) override;
  HRESULT ReadbackFloat(Texture2D* texture, uint32_t subresource, std::vector<float>* pixels) override;
  const ContextCounters& GetCounters() const override { return m_counters; }
  void ResetCounters() override { m_counters = {}; }
  void SetTrace(CallTrace* trace) override { m_trace = trace; }

  // Backend services.
  uint64_t recordSerial() const { return m_serial; }
  uint64_t completedSerial() const { return m_completed; }
  VkCommandBuffer cmd() const { return m_cmd; }
  // The current lane's entry points of what Vulkan 1.3 took in.
  const Vk13Functions& vk13() const { return *m_lanes[m_lane].vk13; }
  // Copies, dispatches, read-back and presenting record on the main lane; draws into
  // small targets go to the inline lane where there is one.
  void UseMainLane() {
    if (m_lane != kMainLane && m_recording) SwitchLane(kMainLane);
  }
  // Ends rendering, submits the frame (waiting on / signalling the given semaphores) and
  // begins the next one.
  HRESULT Submit(VkSemaphore wait, VkPipelineStageFlags2 waitStage, VkSemaphore signal);
  // Submits and waits until the GPU has finished everything.
  HRESULT SubmitAndWait();
  // Waits for every submitted frame.
  void WaitAll();
  void EndRendering();
  // Moves a range of subresources of an image to `layout` now (one barrier batch with
  // whatever else is queued); held-back clears of the image are recorded first.
  void Transition(TextureImpl* tex, uint32_t firstMip, uint32_t mipCount, uint32_t firstLayer,
                  uint32_t layerCount, VkImageLayout layout);
  // Queues the same layout change for the next barrier batch.
  void QueueTransition(TextureImpl* tex, uint32_t firstMip, uint32_t mipCount, uint32_t firstLayer,
                       uint32_t layerCount, VkImageLayout layout);
  // Records the queued layout changes and memory barrier as one batch (ends rendering).
  void FlushBarriers();
  // Every earlier command's writes before every later command (with the queued batch).
  void FullBarrier();
  void CountPresent(uint64_t swapChainId);
  // A texture is going away: it can no longer be a target.
  bool IsTarget(const TextureImpl* tex) const;

private:
  // A frame's command buffers on one lane: one per stretch of work between hand-overs.
  struct LaneFrame {
    VkCommandPool pool = VK_NULL_HANDLE;
    std::vector<VkCommandBuffer> cmds;
    uint32_t used = 0;
    UploadRing ring;
  };
  struct Frame {
    LaneFrame lanes[kLaneCount];
    // Signalled by the frame's last submission, on the main lane, made after the inline
    // lane's last one had completed: it covers both.
    VkFence fence = VK_NULL_HANDLE;
    uint64_t serial = 0;  // serial submitted with the fence (0: none pending)
  };
  // A device the context records on, and how far its submissions have got.
  struct Lane {
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;
    RawBufferSource* buffers = nullptr;
    PFN_vkCmdPushDescriptorSetKHR pushDescriptors = nullptr;
    const Vk13Functions* vk13 = nullptr;
    VkSemaphore timeline = VK_NULL_HANDLE;  // counts submissions (two lanes only)
    uint64_t submitted = 0;
    uint64_t waited = 0;  // known complete on the host
  };

  // A clear held back until the next pass on its subresource loads with it.
  struct PendingClear {
    TextureImpl* tex;  // holds a reference
    uint32_t mip, layer;
    VkImageAspectFlags aspect;
    VkClearValue value;
  };

  enum Dirty : uint32_t {
    kDirtyPipeline = 1u << 0,
    kDirtyTargets = 1u << 1,
    kDirtyDescriptors = 1u << 2,
    kDirtyVertexBuffers = 1u << 3,
    kDirtyIndexBuffer = 1u << 4,
    kDirtyViewport = 1u << 5,
    kDirtyStencilRef = 1u << 6,
    kDirtyBlendFactor = 1u << 7,
    kDirtyComputeDescriptors = 1u << 8,
    kDirtyAll = 0x1FF,
  };

  void SetCBs(uint32_t stage, uint32_t start, uint32_t num, Buffer* const* buffers, Call call);
  void SetSRVs(uint32_t stage, uint32_t start, uint32_t num, ShaderResourceView* const* views, Call call);
  void SetSamplers(uint32_t stage, uint32_t start, uint32_t num, SamplerState* const* samplers, Call call);
  TraceEntry* Trace(Call call) { return m_trace ? AppendTrace(call) : nullptr; }
  TraceEntry* AppendTrace(Call call);
  void AssignState(const BoundState& from);  // with references, marks everything dirty

  HRESULT BeginFrame();
  // Begins a command buffer on the current lane; nothing is bound in it.
  HRESULT BeginSegment();
  // Ends the current lane's command buffer and submits it once the other lane's work has
  // completed, so the lanes never overlap on the resources they share.
  HRESULT SubmitSegment(VkSemaphore wait, VkPipelineStageFlags2 waitStage, VkSemaphore signal, VkFence fence);
  void SwitchLane(uint32_t lane);
  // Chooses the lane for the draw about to be recorded (`dirty`: what changed since the last).
  void PickLane(uint32_t dirty);
  // What the bound targets have in common (0 x 0 without any), and how many of the CPU
  // driver's bins that covers.
  VkExtent2D TargetExtent() const;
  uint64_t TargetTiles() const;
  // Gives everything the draw uses its inline lane handles; false when something cannot be.
  bool InlineReady();
  bool PrepareDraw();
  bool ResolvePipeline();
  bool BeginRendering();
  // Fills descriptor writes for a layout from the current bindings; collects images that
  // need a layout change. Returns the number of writes.
  uint32_t BuildDescriptors(const PipelineLayout& layout, bool compute);
  bool EnsureSlice(BufferImpl* buffer);
  void BindVertexAndIndexBuffers();
  void SetDynamicState();
  GraphicsState CurrentGraphicsState() const;
  void HoldClear(TextureImpl* tex, uint32_t mip, uint32_t layer, VkImageAspectFlags aspect,
                 const VkClearValue& value);
  PendingClear* FindClear(const TextureImpl* tex, uint32_t mip, uint32_t layer);
  // Removes a held clear from the list (the reference passes to the caller).
  PendingClear TakeClear(PendingClear* clear);
  void RecordClear(const PendingClear& clear);
  void MaterializeClears(TextureImpl* tex);
  void MaterializeAllClears();
  bool ReadbackCommon(TextureImpl* tex, uint32_t subresource, std::vector<uint8_t>* raw,
                      uint32_t* texelBytes);

  DeviceImpl* m_device;
  Lane m_lanes[kLaneCount];
  uint32_t m_laneCount = 1;
  uint32_t m_lane = kMainLane;
  VkCommandBuffer m_cmd = VK_NULL_HANDLE;
  Frame m_frames[kFramesInFlight];
  uint32_t m_frameIndex = 0;
  uint64_t m_serial = 1;     // serial of the frame being recorded
  uint64_t m_completed = 0;  // highest serial known complete
  bool m_recording = false;

  BoundState m_state;
  uint32_t m_dirty = kDirtyAll;
  ContextCounters m_counters;
  CallTrace* m_trace = nullptr;

  // Resolved draw state.
  CachedPipeline* m_cached = nullptr;
  VkPipeline m_pipeline = VK_NULL_HANDLE;  // m_cached's on the current lane
  const PipelineLayout* m_layout = nullptr;
  VkPipeline m_boundPipeline = VK_NULL_HANDLE;
  VkPipeline m_boundCompute = VK_NULL_HANDLE;
  const PipelineLayout* m_pushedLayout = nullptr;  // graphics layout the last push used
  bool m_rendering = false;
  VkExtent2D m_renderExtent{};
  bool m_computeWritesPending = false;

  // The next barrier batch.
  static constexpr uint32_t kMaxImageBarriers = 32;
  VkImageMemoryBarrier2 m_imageBarriers[kMaxImageBarriers];
  uint32_t m_imageBarrierCount = 0;
  bool m_fullBarrierPending = false;
  bool m_attachmentBarrierPending = false;

  static constexpr uint32_t kMaxPendingClears = 16;
  PendingClear m_clears[kMaxPendingClears];
  uint32_t m_clearCount = 0;

  // Scratch for descriptor pushes (no allocation per draw).
  static constexpr uint32_t kMaxDescriptors = 96;
  VkWriteDescriptorSet m_writes[kMaxDescriptors];
  VkDescriptorBufferInfo m_bufferInfos[kMaxDescriptors];
  VkDescriptorImageInfo m_imageInfos[kMaxDescriptors];
  SRVImpl* m_pendingViews[kMaxDescriptors];
  uint32_t m_pendingViewCount = 0;
};

}  // namespace gpu::vk
