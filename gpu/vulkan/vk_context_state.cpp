// The context's frames and its set calls: each compares, swaps references and marks
// dirty bits; nothing here records Vulkan commands except the frames, the lanes and submits.
#include <algorithm>
#include <array>
#include <cstring>

#include "gpu/vulkan/vk_context.h"
#include "gpu/vulkan/vk_inline_lane.h"

namespace gpu::vk {

namespace {
// Points `slot` at `value`, moving one reference; true when it changed.
template <class T>
bool Rebind(T*& slot, T* value) {
  // Setting the same object again leaves its count untouched and reports no change, so redundant
  // set calls mark nothing dirty.
  if (slot == value) return false;
  // The new reference is taken before the old one is dropped, so the new object stays alive even
  // if the old one held the last other reference to it.
  if (value) value->AddRef();
  T* old = slot;
  slot = value;
  // By now the slot points at the new value, so a destructor that runs here does not find the
  // dying object still bound.
  if (old) old->Release();
  return true;
}

}  // namespace

// Creates no Vulkan objects; those come from Init, which can report failure.
ContextImpl::ContextImpl(DeviceImpl* device) : m_device(device) {}

// Each handle is tested because Init may have stopped half way. Destroying a pool frees its
// command buffers, and the GPU must be finished with them, which the waits in Shutdown see to.
ContextImpl::~ContextImpl() {
  for (Frame& f : m_frames) {
    if (f.fence) vkDestroyFence(m_lanes[kMainLane].device, f.fence, nullptr);
    for (uint32_t l = 0; l < m_laneCount; ++l) {
      if (f.lanes[l].pool) vkDestroyCommandPool(m_lanes[l].device, f.lanes[l].pool, nullptr);
      f.lanes[l].ring.Destroy();
    }
  }
  for (uint32_t l = 0; l < m_laneCount; ++l)
    if (m_lanes[l].timeline) vkDestroySemaphore(m_lanes[l].device, m_lanes[l].timeline, nullptr);
}

HRESULT ContextImpl::Init() {
  m_lanes[kMainLane] = {m_device->vkDevice(), m_device->queue(), m_device->queueFamily(), m_device};
  m_lanes[kMainLane].vk13 = &m_device->vk13();
  // The inline lane is optional. Without it m_laneCount stays as it was, no timelines are made,
  // and PrepareDraw skips the choice of lane.
  if (InlineLane* lane = m_device->inlineLane()) {
    m_lanes[kInlineLane] = {lane->vkDevice(), lane->queue(), lane->queueFamily(), lane};
    m_lanes[kInlineLane].vk13 = &lane->vk13();
    m_laneCount = 2;
  }
  HRESULT hr = S_OK;
  for (uint32_t l = 0; l < m_laneCount; ++l) {
    Lane& lane = m_lanes[l];
    // Each lane has its own VkDevice, and a function pointer from vkGetDeviceProcAddr is valid for
    // that device alone, so it is fetched per lane.
    lane.pushDescriptors = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
        vkGetDeviceProcAddr(lane.device, "vkCmdPushDescriptorSetKHR"));
    if (!lane.pushDescriptors) return DXGI_ERROR_UNSUPPORTED;
    // Timelines order the lanes against each other, so a single lane does without. They start at
    // 0, and SubmitSegment signals submitted + 1.
    if (m_laneCount > 1) {
      VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
      type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
      VkSemaphoreCreateInfo sci{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
      sci.pNext = &type;
      if (FAILED(hr = m_device->Check(vkCreateSemaphore(lane.device, &sci, nullptr, &lane.timeline)))) return hr;
    }
  }
  // A ring slice may be bound as a uniform or as a storage buffer, so it meets the stricter of the
  // two and at least 16 bytes: limits of 64 and 32 give 64.
  const VkDeviceSize align = std::max<VkDeviceSize>(
      {m_device->caps().uniformAlign, m_device->caps().storageAlign, static_cast<VkDeviceSize>(16)});
  for (Frame& f : m_frames) {
    for (uint32_t l = 0; l < m_laneCount; ++l) {
      VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
      // Buffers from this pool are not reset one by one; BeginFrame resets the pool as a whole.
      pci.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
      pci.queueFamilyIndex = m_lanes[l].queueFamily;
      if (FAILED(hr = m_device->Check(vkCreateCommandPool(m_lanes[l].device, &pci, nullptr, &f.lanes[l].pool))))
        return hr;
      f.lanes[l].ring.Init(m_lanes[l].buffers, align);
    }
    // One fence per frame, on the main device, is enough because Submit ends each frame on the
    // main lane. It starts unsignalled, and a frame serial of 0 says there is nothing to wait for.
    VkFenceCreateInfo fci{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (FAILED(hr = m_device->Check(vkCreateFence(m_device->vkDevice(), &fci, nullptr, &f.fence)))) return hr;
  }
  return BeginFrame();
}

// Hands over what was recorded, waits for the GPU on each lane, then drops the bound objects, so
// that no submitted work still uses an object when its reference goes.
void ContextImpl::Shutdown() {
  if (m_recording) Submit(VK_NULL_HANDLE, 0, VK_NULL_HANDLE);
  // Nothing is recording any more (a lost device): held clears only drop their references.
  while (m_clearCount) TakeClear(&m_clears[m_clearCount - 1]).tex->Release();
  WaitAll();
  for (uint32_t l = 0; l < m_laneCount; ++l) vkDeviceWaitIdle(m_lanes[l].device);
  // An empty state has null slots, so this releases each bound object and adds no references.
  AssignState(BoundState{});
  m_trace = nullptr;
}

// ---- frames and lanes ----

HRESULT ContextImpl::BeginFrame() {
  Frame& f = m_frames[m_frameIndex];
  // Serial 0 marks a slot with no submission outstanding. Waiting on its fence with an endless
  // timeout would never return.
  if (f.serial != 0) {
    VkDevice dev = m_device->vkDevice();
    HRESULT hr = m_device->Check(vkWaitForFences(dev, 1, &f.fence, VK_TRUE, UINT64_MAX));
    vkResetFences(dev, 1, &f.fence);
    m_completed = std::max(m_completed, f.serial);
    // Cleared before the error return, so a failed wait is not repeated on a fence that has
    // already been reset.
    f.serial = 0;
    if (FAILED(hr)) return hr;
  }
  m_device->CollectGarbage(m_completed);
  // The main fence covers the inline lane too: the frame's last main segment was submitted only
  // after SubmitSegment had waited for the inline work before it.
  for (uint32_t l = 0; l < m_laneCount; ++l) {
    f.lanes[l].ring.Reset();
    vkResetCommandPool(m_lanes[l].device, f.lanes[l].pool, 0);
    // The command buffers stay allocated. Only the count goes back to 0, and BeginSegment hands
    // them out again in order.
    f.lanes[l].used = 0;
  }
  m_lane = kMainLane;
  const HRESULT hr = BeginSegment();
  m_recording = SUCCEEDED(hr);
  return hr;
}

// Takes the next command buffer of the current lane and frame. A frame needs more than one on a
// lane when work moves between lanes.
HRESULT ContextImpl::BeginSegment() {
  LaneFrame& lf = m_frames[m_frameIndex].lanes[m_lane];
  // Allocation happens only when all buffers are in use: a frame slot that once needed 3 segments
  // has 3 buffers and allocates again at the fourth.
  if (lf.used == lf.cmds.size()) {
    VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    ai.commandPool = lf.pool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    ai.commandBufferCount = 1;
    VkCommandBuffer c = VK_NULL_HANDLE;
    HRESULT hr = m_device->Check(vkAllocateCommandBuffers(m_lanes[m_lane].device, &ai, &c));
    if (FAILED(hr)) return hr;
    lf.cmds.push_back(c);
  }
  m_cmd = lf.cmds[lf.used++];
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  const HRESULT hr = m_device->Check(vkBeginCommandBuffer(m_cmd, &bi));
  // A new command buffer starts with nothing bound.
  m_boundPipeline = VK_NULL_HANDLE;
  m_boundCompute = VK_NULL_HANDLE;
  m_pushedLayout = nullptr;
  m_rendering = false;
  // kDirtyPipeline is left out because the resolved pipeline is still right; clearing
  // m_boundPipeline is enough to have it bound again. The targets need no bit either, since
  // m_rendering is false and the next draw opens a pass.
  m_dirty |= kDirtyDescriptors | kDirtyComputeDescriptors | kDirtyVertexBuffers | kDirtyIndexBuffer |
             kDirtyViewport | kDirtyStencilRef | kDirtyBlendFactor;
  return hr;
}

// Closes and submits the current command buffer on the current lane. The optional semaphores and
// fence are given by Submit at the end of a frame; a lane switch passes none.
HRESULT ContextImpl::SubmitSegment(VkSemaphore wait, VkPipelineStageFlags2 waitStage, VkSemaphore signal,
                                   VkFence fence) {
  Lane& lane = m_lanes[m_lane];
  HRESULT hr = m_device->Check(vkEndCommandBuffer(m_cmd));
  if (FAILED(hr)) return hr;
  if (m_laneCount > 1) {
    // The lanes share every resource, and their queues know nothing of each other.
    Lane& other = m_lanes[kLaneCount - 1 - m_lane];
    // The wait is made by the CPU, since the other lane's semaphore belongs to another device. If
    // the other lane has submitted 3 segments and 2 were waited for, this waits for value 3; the
    // next submission here finds both at 3 and goes straight on.
    if (other.submitted > other.waited) {
      VkSemaphoreWaitInfo wi{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
      wi.semaphoreCount = 1;
      wi.pSemaphores = &other.timeline;
      wi.pValues = &other.submitted;
      if (FAILED(hr = m_device->Check(vkWaitSemaphores(other.device, &wi, UINT64_MAX)))) return hr;
      other.waited = other.submitted;
    }
  }
  VkCommandBufferSubmitInfo cbi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
  cbi.commandBuffer = m_cmd;
  VkSemaphoreSubmitInfo wi{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
  wi.semaphore = wait;
  wi.stageMask = waitStage;
  // Room for two: the caller's semaphore and the lane's own timeline, each present only when there
  // is one.
  VkSemaphoreSubmitInfo signals[2];
  uint32_t signalCount = 0;
  if (signal) {
    signals[signalCount] = {VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    signals[signalCount].semaphore = signal;
    signals[signalCount++].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  }
  if (lane.timeline) {
    signals[signalCount] = {VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    signals[signalCount].semaphore = lane.timeline;
    signals[signalCount].value = lane.submitted + 1;
    signals[signalCount++].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  }
  VkSubmitInfo2 si{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
  // With a count of 0 Vulkan does not read the wait entry, so its null semaphore does no harm.
  si.waitSemaphoreInfoCount = wait ? 1 : 0;
  si.pWaitSemaphoreInfos = &wi;
  si.signalSemaphoreInfoCount = signalCount;
  si.pSignalSemaphoreInfos = signals;
  si.commandBufferInfoCount = 1;
  si.pCommandBufferInfos = &cbi;
  hr = m_device->Check(lane.vk13->QueueSubmit2(lane.queue, 1, &si, fence));
  // The counter moves only after a successful submission. Otherwise the other lane would wait for
  // a value that nobody signals.
  if (SUCCEEDED(hr) && lane.timeline) ++lane.submitted;
  return hr;
}

// Moves recording to the other lane in mid-frame. The pass and the queued barriers are finished in
// the old command buffer, and m_lane changes only after the submission, because SubmitSegment
// submits to whichever lane is current.
void ContextImpl::SwitchLane(uint32_t lane) {
  ++m_counters.HandOvers;
  EndRendering();
  FlushBarriers();
  SubmitSegment(VK_NULL_HANDLE, 0, VK_NULL_HANDLE, VK_NULL_HANDLE);
  m_lane = lane;
  // False when the new command buffer cannot be started; PrepareDraw tests this right after
  // PickLane and drops the draw.
  m_recording = SUCCEEDED(BeginSegment());
}

// Ends the frame: moves to the main lane, records what is held back, submits with the frame's
// fence and starts the next frame. On success the context is recording again when this returns.
HRESULT ContextImpl::Submit(VkSemaphore wait, VkPipelineStageFlags2 waitStage, VkSemaphore signal) {
  if (!m_recording) return m_device->lost() ? DXGI_ERROR_DEVICE_REMOVED : E_FAIL;
  // The frame ends on the main lane: its fence and the swap chain's semaphores are there.
  UseMainLane();
  // Held-back clears are not carried into the next frame's command buffer.
  MaterializeAllClears();
  FlushBarriers();
  EndRendering();
  Frame& f = m_frames[m_frameIndex];
  // m_recording is tested again because moving to the main lane may have failed to start a command
  // buffer.
  HRESULT hr = m_recording ? SubmitSegment(wait, waitStage, signal, f.fence) : E_FAIL;
  m_recording = false;
  // Set only on success. A fence that was not submitted will not signal, and BeginFrame would wait
  // for it without end.
  if (SUCCEEDED(hr)) f.serial = m_serial;
  // Advances even after a failure, which makes the ring slices of dynamic buffers stale before the
  // rings are reset.
  ++m_serial;
  // The slots are used in a circle, so BeginFrame waits for the oldest frame.
  m_frameIndex = (m_frameIndex + 1) % kFramesInFlight;
  const HRESULT next = BeginFrame();
  // An error of the submission is reported ahead of one from starting the next frame.
  return FAILED(hr) ? hr : next;
}

// Returns only when the GPU has finished. After a clean submission it still asks for the removal
// reason, since the device can be lost during the wait.
HRESULT ContextImpl::SubmitAndWait() {
  HRESULT hr = Submit(VK_NULL_HANDLE, 0, VK_NULL_HANDLE);
  WaitAll();
  return FAILED(hr) ? hr : m_device->GetDeviceRemovedReason();
}

void ContextImpl::WaitAll() {
  VkDevice dev = m_device->vkDevice();
  for (Frame& f : m_frames) {
    if (f.serial == 0) continue;
    m_device->Check(vkWaitForFences(dev, 1, &f.fence, VK_TRUE, UINT64_MAX));
    // Resetting the fence and the serial here lets BeginFrame treat the slot as idle and skip its
    // own wait.
    vkResetFences(dev, 1, &f.fence);
    m_completed = std::max(m_completed, f.serial);
    f.serial = 0;
  }
  m_device->CollectGarbage(m_completed);
}

void ContextImpl::Flush() {
  if (m_device->lost()) return;
  Submit(VK_NULL_HANDLE, 0, VK_NULL_HANDLE);
}

// ---- tracing ----

TraceEntry* ContextImpl::AppendTrace(Call call) {
  m_trace->entries.emplace_back();
  TraceEntry* e = &m_trace->entries.back();
  e->call = call;
  return e;
}

// ---- input assembly ----

void ContextImpl::IASetInputLayout(InputLayout* layout) {
  ++m_counters.IASetInputLayout;
  if (TraceEntry* e = Trace(Call::IASetInputLayout)) {
    e->count = 1;
    e->objects[0] = IdOf(layout);
  }
  // The layout's slotCount decides how many vertex buffers are bound, so a new layout also needs
  // them bound again.
  if (Rebind(m_state.layout, Impl<InputLayoutImpl>(layout))) m_dirty |= kDirtyPipeline | kDirtyVertexBuffers;
}

// A null array counts as nulls or zeros for each slot in the range, which is how callers unbind.
// Slots past kVertexBufferSlots are ignored.
void ContextImpl::IASetVertexBuffers(uint32_t start, uint32_t num, Buffer* const* buffers, const uint32_t* strides,
                                     const uint32_t* offsets) {
  TraceEntry* e = Trace(Call::IASetVertexBuffers);
  if (e) e->slot = start;
  for (uint32_t i = 0; i < num && start + i < kVertexBufferSlots; ++i) {
    const uint32_t slot = start + i;
    BufferImpl* b = buffers ? Impl<BufferImpl>(buffers[i]) : nullptr;
    const uint32_t stride = strides ? strides[i] : 0;
    const uint32_t offset = offsets ? offsets[i] : 0;
    // The trace entry holds kMaxObjects ids; buffers beyond that are still bound, just not traced.
    if (e && i < TraceEntry::kMaxObjects) {
      e->objects[i] = IdOf(b);
      e->count = i + 1;
    }
    bool changed = Rebind(m_state.vertexBuffers[slot], b);
    changed |= m_state.strides[slot] != stride || m_state.offsets[slot] != offset;
    m_state.strides[slot] = stride;
    m_state.offsets[slot] = offset;
    if (changed) m_dirty |= kDirtyVertexBuffers;
  }
}

void ContextImpl::IASetIndexBuffer(Buffer* buffer, FORMAT format, uint32_t offset) {
  if (TraceEntry* e = Trace(Call::IASetIndexBuffer)) {
    e->count = 1;
    e->objects[0] = IdOf(buffer);
    e->args[0] = format;
    e->args[1] = offset;
  }
  // Done after tracing, so the trace shows the format as it was passed. The stored one is either
  // 16 or 32 bit, and a change between two unsupported formats marks nothing dirty.
  if (format != FORMAT_R16_UINT) format = FORMAT_R32_UINT;
  bool changed = Rebind(m_state.indexBuffer, Impl<BufferImpl>(buffer));
  changed |= m_state.indexFormat != format || m_state.indexOffset != offset;
  m_state.indexFormat = format;
  m_state.indexOffset = offset;
  if (changed) m_dirty |= kDirtyIndexBuffer;
}

void ContextImpl::IASetPrimitiveTopology(PRIMITIVE_TOPOLOGY topology) {
  if (TraceEntry* e = Trace(Call::IASetPrimitiveTopology)) e->args[0] = topology;
  if (m_state.topology != topology) {
    m_state.topology = topology;
    m_dirty |= kDirtyPipeline;
  }
}

// ---- shaders and slots ----

void ContextImpl::VSSetShader(VertexShader* shader) {
  ++m_counters.VSSetShader;
  if (TraceEntry* e = Trace(Call::VSSetShader)) {
    e->count = 1;
    e->objects[0] = IdOf(shader);
  }
  if (Rebind(m_state.vs, Impl<VSImpl>(shader))) m_dirty |= kDirtyPipeline | kDirtyDescriptors | kDirtyVertexBuffers;
}

void ContextImpl::GSSetShader(GeometryShader* shader) {
  ++m_counters.GSSetShader;
  if (TraceEntry* e = Trace(Call::GSSetShader)) {
    e->count = 1;
    e->objects[0] = IdOf(shader);
  }
  if (Rebind(m_state.gs, Impl<GSImpl>(shader))) m_dirty |= kDirtyPipeline | kDirtyDescriptors;
}

void ContextImpl::PSSetShader(PixelShader* shader) {
  ++m_counters.PSSetShader;
  if (TraceEntry* e = Trace(Call::PSSetShader)) {
    e->count = 1;
    e->objects[0] = IdOf(shader);
  }
  if (Rebind(m_state.ps, Impl<PSImpl>(shader))) m_dirty |= kDirtyPipeline | kDirtyDescriptors;
}

void ContextImpl::CSSetShader(ComputeShader* shader) {
  ++m_counters.CSSetShader;
  if (TraceEntry* e = Trace(Call::CSSetShader)) {
    e->count = 1;
    e->objects[0] = IdOf(shader);
  }
  // There is no pipeline bit to set: Dispatch takes the pipeline straight from the shader object.
  if (Rebind(m_state.cs, Impl<CSImpl>(shader))) m_dirty |= kDirtyComputeDescriptors;
}

// Shared by the stages. Compute bindings have a dirty bit of their own, so changing them does not
// cause a graphics push at the next draw.
void ContextImpl::SetCBs(uint32_t stage, uint32_t start, uint32_t num, Buffer* const* buffers, Call call) {
  TraceEntry* e = Trace(call);
  if (e) e->slot = start;
  const uint32_t dirty = stage == SHADER_STAGE_COMPUTE ? kDirtyComputeDescriptors : kDirtyDescriptors;
  for (uint32_t i = 0; i < num && start + i < kConstantBufferSlots; ++i) {
    BufferImpl* b = buffers ? Impl<BufferImpl>(buffers[i]) : nullptr;
    if (e && i < TraceEntry::kMaxObjects) {
      e->objects[i] = IdOf(b);
      e->count = i + 1;
    }
    if (Rebind(m_state.stages[stage].constantBuffers[start + i], b)) m_dirty |= dirty;
  }
}

// Binding a view needs no layout change here. BuildDescriptors checks the layout when a draw or
// dispatch uses the view, which also catches a texture that was rendered to after it was bound.
void ContextImpl::SetSRVs(uint32_t stage, uint32_t start, uint32_t num, ShaderResourceView* const* views, Call call) {
  TraceEntry* e = Trace(call);
  if (e) e->slot = start;
  const uint32_t dirty = stage == SHADER_STAGE_COMPUTE ? kDirtyComputeDescriptors : kDirtyDescriptors;
  for (uint32_t i = 0; i < num && start + i < kShaderResourceSlots; ++i) {
    SRVImpl* v = views ? Impl<SRVImpl>(views[i]) : nullptr;
    if (e && i < TraceEntry::kMaxObjects) {
      e->objects[i] = IdOf(v);
      e->count = i + 1;
    }
    if (Rebind(m_state.stages[stage].resources[start + i], v)) m_dirty |= dirty;
  }
}

// A null sampler is stored as null; BuildDescriptors puts the default one in its place.
void ContextImpl::SetSamplers(uint32_t stage, uint32_t start, uint32_t num, SamplerState* const* samplers, Call call) {
  TraceEntry* e = Trace(call);
  if (e) e->slot = start;
  const uint32_t dirty = stage == SHADER_STAGE_COMPUTE ? kDirtyComputeDescriptors : kDirtyDescriptors;
  for (uint32_t i = 0; i < num && start + i < kSamplerSlots; ++i) {
    SamplerImpl* s = samplers ? Impl<SamplerImpl>(samplers[i]) : nullptr;
    if (e && i < TraceEntry::kMaxObjects) {
      e->objects[i] = IdOf(s);
      e->count = i + 1;
    }
    if (Rebind(m_state.stages[stage].samplers[start + i], s)) m_dirty |= dirty;
  }
}

void ContextImpl::CSSetUnorderedAccessViews(uint32_t start, uint32_t num, UnorderedAccessView* const* views,
                                            const uint32_t*) {
  TraceEntry* e = Trace(Call::CSSetUnorderedAccessViews);
  if (e) e->slot = start;
  for (uint32_t i = 0; i < num && start + i < kUnorderedAccessSlots; ++i) {
    UAVImpl* u = views ? Impl<UAVImpl>(views[i]) : nullptr;
    if (e && i < TraceEntry::kMaxObjects) {
      e->objects[i] = IdOf(u);
      e->count = i + 1;
    }
    if (Rebind(m_state.uavs[start + i], u)) m_dirty |= kDirtyComputeDescriptors;
  }
}

// ---- rasterizer and output merger ----

void ContextImpl::RSSetState(RasterizerState* state) {
  ++m_counters.RSSetState;
  if (TraceEntry* e = Trace(Call::RSSetState)) {
    e->count = 1;
    e->objects[0] = IdOf(state);
  }
  // Null becomes the default object before the comparison, so going from the default to null marks
  // nothing dirty. The trace above still shows the null.
  RasterizerImpl* s = state ? Impl<RasterizerImpl>(state) : m_device->defaultRasterizer();
  if (Rebind(m_state.rasterizer, s)) m_dirty |= kDirtyPipeline;
}

// One viewport is kept, the first. An empty call goes back to the full render area, which
// SetDynamicState works out when it is needed.
void ContextImpl::RSSetViewports(uint32_t num, const Viewport* viewports) {
  if (TraceEntry* e = Trace(Call::RSSetViewports)) {
    e->count = num;
    if (num && viewports) {
      const Viewport& v = viewports[0];
      const float vals[6] = {v.TopLeftX, v.TopLeftY, v.Width, v.Height, v.MinDepth, v.MaxDepth};
      std::memcpy(e->values, vals, sizeof(vals));
    }
  }
  if (num == 0 || !viewports) {
    m_state.viewportSet = false;
  } else {
    m_state.viewport = viewports[0];
    m_state.viewportSet = true;
  }
  m_dirty |= kDirtyViewport;
}

// Changes the targets without opening a pass; that waits for the next draw, so targets that are
// set and replaced without drawing cost no pass.
void ContextImpl::OMSetRenderTargets(uint32_t num, RenderTargetView* const* views, DepthStencilView* depth) {
  ++m_counters.OMSetRenderTargets;
  num = std::min(num, kRenderTargetSlots);
  if (TraceEntry* e = Trace(Call::OMSetRenderTargets)) {
    e->count = num;
    for (uint32_t i = 0; i < num; ++i) e->objects[i] = IdOf(views ? views[i] : nullptr);
    e->extra = IdOf(depth);
  }
  bool changed = false;
  // The pipeline depends on the targets' formats only: a chain of passes between targets
  // of one format keeps its pipeline without a cache lookup per pass.
  const auto formats = [this] {
    // Entry 0 holds the count, the next ones the colour formats, the last the depth format. Empty
    // places stay 0, which is VK_FORMAT_UNDEFINED. The count is included because a pipeline also
    // depends on the number of attachments.
    std::array<VkFormat, kRenderTargetSlots + 2> f{};
    f[0] = static_cast<VkFormat>(m_state.numTargets);
    for (uint32_t i = 0; i < m_state.numTargets; ++i)
      if (m_state.targets[i]) f[i + 1] = m_state.targets[i]->texture->format;
    if (m_state.depth) f[kRenderTargetSlots + 1] = m_state.depth->texture->format;
    return f;
  };
  // Has to be taken before the slots are rebound, since the lambda reads m_state as it is at the
  // call.
  const auto formatsBefore = formats();
  // D3D packs the colour targets as given; trailing nulls shorten the list.
  uint32_t count = 0;
  // Runs over all slots and not just num, so that targets from an earlier, longer list are
  // unbound.
  for (uint32_t i = 0; i < kRenderTargetSlots; ++i) {
    RTVImpl* v = (i < num && views) ? Impl<RTVImpl>(views[i]) : nullptr;
    changed |= Rebind(m_state.targets[i], v);
    // The list A, null, B, null gives a count of 3: the gap stays and the tail goes.
    if (v) count = i + 1;
  }
  changed |= Rebind(m_state.depth, Impl<DSVImpl>(depth));
  changed |= m_state.numTargets != count;
  m_state.numTargets = count;
  if (changed) {
    EndRendering();
    // Descriptors are rebuilt because a texture that becomes a target has to read as unbound, and
    // one that stops being a target becomes readable again.
    m_dirty |= kDirtyTargets | kDirtyDescriptors | kDirtyViewport;
    if (formats() != formatsBefore) m_dirty |= kDirtyPipeline;
  }
}

void ContextImpl::OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilRef) {
  ++m_counters.OMSetDepthStencilState;
  if (TraceEntry* e = Trace(Call::OMSetDepthStencilState)) {
    e->count = 1;
    e->objects[0] = IdOf(state);
    e->args[0] = stencilRef;
  }
  DepthStencilImpl* s = state ? Impl<DepthStencilImpl>(state) : m_device->defaultDepthStencil();
  if (Rebind(m_state.depthStencil, s)) m_dirty |= kDirtyPipeline;
  // The reference value is dynamic state, so a change of it alone keeps the pipeline.
  if (m_state.stencilRef != stencilRef) {
    m_state.stencilRef = stencilRef;
    m_dirty |= kDirtyStencilRef;
  }
}

void ContextImpl::OMSetBlendState(BlendState* state, const float factor[4], uint32_t sampleMask) {
  ++m_counters.OMSetBlendState;
  const float ones[4] = {1, 1, 1, 1};
  // Replaced before tracing and comparing, so null and four ones are the same call from here on.
  if (!factor) factor = ones;
  if (TraceEntry* e = Trace(Call::OMSetBlendState)) {
    e->count = 1;
    e->objects[0] = IdOf(state);
    e->args[0] = sampleMask;
    std::memcpy(e->values, factor, 4 * sizeof(float));
  }
  BlendImpl* s = state ? Impl<BlendImpl>(state) : m_device->defaultBlend();
  if (Rebind(m_state.blend, s)) m_dirty |= kDirtyPipeline;
  // Compares bytes and not values: 0.0 and -0.0 count as a change, while the same NaN pattern does
  // not.
  if (std::memcmp(m_state.blendFactor, factor, sizeof(m_state.blendFactor)) != 0) {
    std::memcpy(m_state.blendFactor, factor, sizeof(m_state.blendFactor));
    m_dirty |= kDirtyBlendFactor;
  }
  m_state.sampleMask = sampleMask;
}

// ---- whole-state operations ----

void ContextImpl::AssignState(const BoundState& from) {
  // New references come first: an object that is in both states would otherwise reach a count of
  // zero between the release and the add.
  ForEachObject(from, [](Object* o) {
    if (o) o->AddRef();
  });
  // A plain copy that moves no counts. It keeps the old pointers until m_state has been replaced,
  // and only then are they released.
  BoundState old = m_state;
  m_state = from;
  ForEachObject(old, [](Object* o) {
    if (o) o->Release();
  });
  EndRendering();
  // Nothing is compared here, so everything is resolved and bound again at the next draw.
  m_dirty = kDirtyAll;
}

// Binds the device defaults rather than nulls, the same objects that the set calls store for a
// null state.
void ContextImpl::ClearState() {
  BoundState s;
  s.rasterizer = m_device->defaultRasterizer();
  s.depthStencil = m_device->defaultDepthStencil();
  s.blend = m_device->defaultBlend();
  AssignState(s);
}

// Gives back the references SaveState took, one for each bound object.
StateBlockImpl::~StateBlockImpl() {
  ForEachObject(state, [](Object* o) {
    if (o) o->Release();
  });
}

HRESULT ContextImpl::SaveState(StateBlock** block) {
  if (!block) return E_INVALIDARG;
  auto* b = new StateBlockImpl();
  // The copy brings no references with it; the loop below takes them, so the saved objects outlive
  // being unbound from the context.
  b->state = m_state;
  ForEachObject(b->state, [](Object* o) {
    if (o) o->AddRef();
  });
  *block = b;
  return S_OK;
}

void ContextImpl::RestoreState(StateBlock* block) {
  if (!block) return;
  // The block keeps its own references and is not changed, so it can be restored more than once.
  const BoundState& s = static_cast<StateBlockImpl*>(block)->state;
  // Restoring the same targets keeps the current rendering open.
  const bool sameTargets = std::equal(std::begin(s.targets), std::end(s.targets), std::begin(m_state.targets)) &&
                           s.depth == m_state.depth;
  // Noted now, because an open pass can go on only if one was open and the targets are the same.
  const bool wasRendering = m_rendering;
  // As in AssignState, references are added before the old ones are dropped.
  ForEachObject(s, [](Object* o) {
    if (o) o->AddRef();
  });
  BoundState old = m_state;
  m_state = s;
  ForEachObject(old, [](Object* o) {
    if (o) o->Release();
  });
  // All but the targets is marked even when the pass stays open, so the next draw binds the
  // restored state inside that pass.
  m_dirty = kDirtyAll & ~(sameTargets && wasRendering ? kDirtyTargets : 0u);
  if (!(sameTargets && wasRendering)) EndRendering();
}

}  // namespace gpu::vk
