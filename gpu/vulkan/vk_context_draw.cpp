// Draw-time resolution: pipeline lookup, image layouts, lazy rendering, descriptor
// pushes, then the draw or dispatch itself.
#include <algorithm>
#include <cstring>

#include "gpu/vulkan/vk_context.h"
#include "gpu/vulkan/vk_inline_lane.h"

namespace gpu::vk {

namespace {
// A null buffer descriptor has to carry offset 0 and VK_WHOLE_SIZE. BuildDescriptors writes this
// for a slot with nothing usable bound, so that each binding of the layout still gets a
// descriptor.
constexpr VkDescriptorBufferInfo kNullBuffer{VK_NULL_HANDLE, 0, VK_WHOLE_SIZE};

// The CPU driver bins a target in 64 x 64 tiles and gives each tile to one thread, so a
// target of a tile or two cannot use more than that many; there the inline lane draws the
// pass in a fraction of the time the threads take to start and join. A target of a few
// tiles is about even and stays where the work already is (a hand-over costs a wait).
constexpr uint32_t kBinSize = 64;
// TargetTiles rounds up per axis: 80 x 45 is 2 x 1 = 2 tiles, which is still within this limit.
constexpr uint64_t kInlineTiles = 2;  // 80 x 45 and smaller
// 160 x 90 is 3 x 2 = 6 tiles. From 3 to 6 tiles PickLane keeps the lane it is already on.
constexpr uint64_t kEitherTiles = 6;  // up to 160 x 90

// Tells whether every subresource the view covers is already in the layout that descriptors name.
// Layouts are tracked per lane, so the answer for one lane says nothing about the other.
bool ShaderReadable(const SRVImpl* v, uint32_t lane) {
  const TextureImpl* t = v->texture;
  if (t->pendingClears) return false;  // the clear is recorded by the transition
  const uint32_t mips = t->GetDesc().MipLevels;
  const std::vector<VkImageLayout>& layouts = t->LayoutsOn(lane);
  // Layouts are stored layer by layer with all mips of a layer together. With 4 mips, layer 2 mip
  // 1 is entry 2 * 4 + 1 = 9, the same numbering BeginRendering undoes for a target's subresource.
  for (uint32_t l = v->firstLayer; l < v->firstLayer + v->layerCount; ++l)
    for (uint32_t m = v->firstMip; m < v->firstMip + v->mipCount; ++m)
      if (layouts[l * mips + m] != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL) return false;
  return true;
}
}  // namespace

// ---- lanes ----

VkExtent2D ContextImpl::TargetExtent() const {
  // UINT32_MAX stands for "no view seen yet". It survives both steps when nothing is bound, and
  // the result is then 0 x 0, which TargetTiles and BeginRendering test for.
  uint32_t w = UINT32_MAX, h = UINT32_MAX;
  for (uint32_t i = 0; i < m_state.numTargets; ++i) {
    if (const RTVImpl* v = m_state.targets[i]) {
      w = std::min(w, v->width);
      h = std::min(h, v->height);
    }
  }
  // The extent is the intersection of all bound views: a 256 x 128 colour target with a 128 x 256
  // depth view gives 128 x 128.
  if (const DSVImpl* d = m_state.depth) {
    w = std::min(w, d->width);
    h = std::min(h, d->height);
  }
  return w == UINT32_MAX ? VkExtent2D{0, 0} : VkExtent2D{w, h};
}

uint64_t ContextImpl::TargetTiles() const {
  const VkExtent2D e = TargetExtent();
  // With no target the count is the largest possible, so PickLane does not choose the inline lane
  // for it.
  if (e.width == 0) return UINT64_MAX;
  return uint64_t{(e.width + kBinSize - 1) / kBinSize} * ((e.height + kBinSize - 1) / kBinSize);
}

// Checks that all a draw could touch has a counterpart on the inline lane: targets, pipeline, each
// binding of the layout, vertex and index buffers. One miss makes the whole draw ineligible. It
// reads m_cached and m_layout, so the pipeline must have been resolved first, as PrepareDraw does.
bool ContextImpl::InlineReady() {
  InlineLane* lane = m_device->inlineLane();
  for (uint32_t i = 0; i < m_state.numTargets; ++i)
    if (m_state.targets[i] && !lane->Twin(m_state.targets[i])) return false;
  if (m_state.depth && !lane->Twin(m_state.depth)) return false;
  // The inline variant is built on first need, so pipelines whose passes stay on the main lane do
  // not pay for it.
  if (!m_cached->inlinePipeline && !m_device->pipelines()->BuildInline(m_cached, CurrentGraphicsState()))
    return false;
  for (const LayoutBinding& lb : m_layout->bindings) {
    const BoundState::Stage& st = m_state.stages[lb.stage];
    for (uint32_t k = 0; k < lb.count; ++k) {
      const uint32_t slot = lb.reg + k;
      bool ok = true;
      switch (lb.kind) {
        case spirv::BindingKind::UniformBuffer:
          // An empty or out-of-range slot leaves ok true, because BuildDescriptors writes a null
          // buffer there and needs no twin.
          if (BufferImpl* b = slot < kConstantBufferSlots ? st.constantBuffers[slot] : nullptr) ok = lane->Twin(b);
          break;
        case spirv::BindingKind::StorageBufferReadOnly:
        case spirv::BindingKind::SampledImage:
          if (SRVImpl* v = slot < kShaderResourceSlots ? st.resources[slot] : nullptr) ok = lane->Twin(v);
          // The empty texture is needed even when a view is bound: BuildDescriptors puts it in
          // place of a view that has the wrong dimension or is also a current target.
          if (lb.kind == spirv::BindingKind::SampledImage) ok = ok && lane->Twin(m_device->emptyTexture(lb.dim));
          break;
        case spirv::BindingKind::Sampler: {
          SamplerImpl* s = slot < kSamplerSlots ? st.samplers[slot] : nullptr;
          ok = lane->Twin(s ? s : m_device->defaultSampler());
          break;
        }
        default: break;
      }
      if (!ok) return false;
    }
  }
  // The slots the input layout reads are checked; a buffer left bound beyond them does not keep
  // the pass off the inline lane.
  const uint32_t n = m_state.layout ? m_state.layout->slotCount : 0u;
  for (uint32_t i = 0; i < n && i < kVertexBufferSlots; ++i)
    if (m_state.vertexBuffers[i] && !lane->Twin(m_state.vertexBuffers[i])) return false;
  return !m_state.indexBuffer || lane->Twin(m_state.indexBuffer);
}

// Takes the dirty bits as they were before the pipeline was resolved, since ResolvePipeline clears
// kDirtyPipeline and the check for an open pass needs that bit.
void ContextImpl::PickLane(uint32_t dirty) {
  uint32_t lane = m_lane;
  // Size decides only between passes. Once a pass is open it stays on its lane, unless it is on
  // the inline lane and a newly bound object has no twin there.
  if (!m_rendering) {
    const uint64_t tiles = TargetTiles();
    const bool want = tiles <= kInlineTiles || (tiles <= kEitherTiles && m_lane == kInlineLane);
    // InlineReady is asked only when the size fits, so large targets do not cause twins or inline
    // pipelines to be looked up.
    lane = want && InlineReady() ? kInlineLane : kMainLane;
  } else if (m_lane == kInlineLane &&
             (dirty & (kDirtyPipeline | kDirtyDescriptors | kDirtyVertexBuffers | kDirtyIndexBuffer)) &&
             !InlineReady()) {
    lane = kMainLane;  // the pass goes on there, loading what this lane drew
  }
  if (lane != m_lane) SwitchLane(lane);
}

// ---- rendering scope ----

void ContextImpl::EndRendering() {
  // Callers may call this without knowing whether a pass is open; the flag makes a second call
  // harmless.
  if (!m_rendering) return;
  vk13().CmdEndRendering(cmd());
  m_rendering = false;
}

// Opens the pass for the bound targets on the current lane. Attachment layouts, held-back clears
// and queued barriers all have to be settled before CmdBeginRendering, because layout transitions
// cannot be recorded inside the pass.
bool ContextImpl::BeginRendering() {
  const VkExtent2D extent = TargetExtent();
  const uint32_t w = extent.width, h = extent.height;
  if (w == 0) {
    // Transitions may already have been queued by the caller; they are still recorded although no
    // pass follows.
    FlushBarriers();
    return false;
  }

  // A held-back clear of a target becomes the pass's load op when the pass covers the
  // whole view; otherwise the transition below records it as a command.
  VkRenderingAttachmentInfo colors[kRenderTargetSlots];
  for (uint32_t i = 0; i < m_state.numTargets; ++i) {
    VkRenderingAttachmentInfo& a = colors[i];
    a = {VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    a.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    a.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    // Results are always stored, because a pass can be closed by a lane switch or a late
    // transition and then be reopened with LOAD.
    a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    RTVImpl* v = m_state.targets[i];
    // A gap between targets keeps its attachment entry with a null view, so the later targets keep
    // their index and shader output locations still match.
    if (!v) continue;
    a.imageView = v->ViewOn(m_lane);
    const uint32_t mips = v->texture->GetDesc().MipLevels;
    // With 4 mips, subresource 9 is mip 1 of layer 2.
    const uint32_t mip = v->subresource % mips, layer = v->subresource / mips;
    // A clear is folded in only when this view is exactly as large as the render area. If a
    // smaller second target shrinks the area, a load op would leave the rest of the larger view
    // uncleared.
    if (PendingClear* c = FindClear(v->texture, mip, layer); c && v->width == w && v->height == h) {
      const PendingClear taken = TakeClear(c);
      a.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
      a.clearValue = taken.value;
      taken.tex->Release();  // the view still holds the texture
    }
    // This has to follow TakeClear: a clear still pending at this point is recorded by the
    // transition, and the pass then loads the cleared contents.
    QueueTransition(v->texture, mip, 1, layer, 1, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  }
  VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  VkRenderingAttachmentInfo stencil{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = {{0, 0}, {w, h}};
  ri.layerCount = 1;
  ri.colorAttachmentCount = m_state.numTargets;
  ri.pColorAttachments = colors;
  if (DSVImpl* d = m_state.depth) {
    depth.imageView = d->ViewOn(m_lane);
    depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    // Depth and stencil share one view, layout and store op; they part ways only in the load op,
    // below.
    stencil = depth;
    if (PendingClear* c = FindClear(d->texture, d->subresource, 0); c && d->width == w && d->height == h) {
      const PendingClear taken = TakeClear(c);
      // Each aspect is cleared separately: a clear of depth alone leaves stencil on LOAD, so its
      // old values survive.
      if (taken.aspect & VK_IMAGE_ASPECT_DEPTH_BIT) depth.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
      if (taken.aspect & VK_IMAGE_ASPECT_STENCIL_BIT) stencil.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
      depth.clearValue = stencil.clearValue = taken.value;
      taken.tex->Release();
    }
    QueueTransition(d->texture, d->subresource, 1, 0, 1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    ri.pDepthAttachment = &depth;
    // A format without stencil must not be given as a stencil attachment, so the pointer stays
    // null for it.
    if (HasStencil(d->texture->format)) ri.pStencilAttachment = &stencil;
  }
  // One batch: the targets' layout changes, the sampled images queued by the draw, and
  // the ordering of earlier passes' attachment writes before this pass loads.
  m_attachmentBarrierPending = true;
  FlushBarriers();

  vk13().CmdBeginRendering(cmd(), &ri);
  m_rendering = true;
  // Kept for SetDynamicState, which uses it for the scissor and for the viewport when none has
  // been set.
  m_renderExtent = {w, h};
  ++m_counters.RenderPasses;
  if (m_lane == kInlineLane) ++m_counters.InlinePasses;
  // The scissor follows the new extent, so it has to be set again even if the viewport itself did
  // not change.
  m_dirty |= kDirtyViewport;
  return true;
}

// ---- pipeline ----

GraphicsState ContextImpl::CurrentGraphicsState() const {
  GraphicsState s;
  s.vs = m_state.vs;
  s.gs = m_state.gs;
  s.ps = m_state.ps;
  s.layout = m_state.layout;
  s.topology = m_state.topology;
  s.rasterizer = m_state.rasterizer ? m_state.rasterizer : m_device->defaultRasterizer();
  s.depthStencil = m_state.depthStencil ? m_state.depthStencil : m_device->defaultDepthStencil();
  s.blend = m_state.blend ? m_state.blend : m_device->defaultBlend();
  s.numTargets = m_state.numTargets;
  // A null target within the list is recorded as VK_FORMAT_UNDEFINED, matching the null attachment
  // BeginRendering leaves at that index.
  for (uint32_t i = 0; i < m_state.numTargets; ++i)
    s.targets[i] = m_state.targets[i] ? m_state.targets[i]->texture->format : VK_FORMAT_UNDEFINED;
  s.depth = m_state.depth ? m_state.depth->texture->format : VK_FORMAT_UNDEFINED;
  return s;
}

// Looks up or creates the pipeline for the current state and makes it the one draws use. The entry
// is remembered even when it holds no pipeline, so later draws with the same state are refused by
// PrepareDraw without another lookup.
bool ContextImpl::ResolvePipeline() {
  const GraphicsState s = CurrentGraphicsState();
  bool created = false;
  CachedPipeline& p = m_device->pipelines()->Get(MakeKey(s), s, &created);
  if (created) ++m_counters.PipelinesCreated;
  // The address of the cache entry outlives this call, so the cache must not move an entry while a
  // context may be using it.
  m_cached = &p;
  m_layout = p.layout;
  m_dirty &= ~kDirtyPipeline;
  return p.pipeline != VK_NULL_HANDLE;
}

// Fills the cache ahead of a draw. It leaves m_cached and the dirty bits alone, so the next draw
// still resolves its pipeline, by then a cache hit.
HRESULT ContextImpl::PrecompileCurrentPipeline() {
  if (m_device->lost()) return DXGI_ERROR_DEVICE_REMOVED;
  const GraphicsState s = CurrentGraphicsState();
  bool created = false;
  const CachedPipeline& p = m_device->pipelines()->Get(MakeKey(s), s, &created);
  if (created) ++m_counters.PipelinesCreated;
  return p.status;
}

// ---- descriptors and buffers ----

bool ContextImpl::EnsureSlice(BufferImpl* b) {
  BufferImpl::Slice& slice = b->slices[m_lane];
  // The slice belongs to one submission. Submit advances m_serial, so a slice from an earlier
  // frame, whose ring memory may be reused, no longer matches and is copied again.
  if (slice.serial == m_serial) return true;
  RingSlice s;
  if (!m_frames[m_frameIndex].lanes[m_lane].ring.Allocate(b->GetDesc().ByteWidth, &s)) return false;
  std::memcpy(s.data, b->shadow.data(), b->shadow.size());
  slice = {s.buffer, s.offset, m_serial};
  return true;
}

uint32_t ContextImpl::BuildDescriptors(const PipelineLayout& layout, bool compute) {
  // w counts the writes, bi the buffer infos and ii the image infos. One write covers lb.count
  // consecutive infos, so the three advance at different rates.
  uint32_t w = 0, bi = 0, ii = 0;
  for (const LayoutBinding& lb : layout.bindings) {
    // Checked before the write is started, so a binding is taken as a whole or the list ends
    // there. With 2 places left, a binding of 3 stops it.
    if (w == kMaxDescriptors || bi + lb.count > kMaxDescriptors || ii + lb.count > kMaxDescriptors) break;
    VkWriteDescriptorSet& wr = m_writes[w++];
    wr = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    wr.dstBinding = lb.binding;
    wr.descriptorCount = lb.count;
    wr.descriptorType = lb.type;
    const BoundState::Stage& st = m_state.stages[lb.stage];
    switch (lb.kind) {
      case spirv::BindingKind::UniformBuffer:
        wr.pBufferInfo = &m_bufferInfos[bi];
        for (uint32_t k = 0; k < lb.count; ++k) {
          const uint32_t slot = lb.reg + k;
          BufferImpl* b = slot < kConstantBufferSlots ? st.constantBuffers[slot] : nullptr;
          VkDescriptorBufferInfo info = kNullBuffer;
          // A buffer that was not created for use as a constant buffer reads as unbound.
          if (b && (b->GetDesc().BindFlags & BIND_CONSTANT_BUFFER)) {
            if (!b->IsDynamic()) info = {b->BufferOn(m_lane), 0, b->GetDesc().ByteWidth};
            else if (EnsureSlice(b)) info = {b->slices[m_lane].buffer, b->slices[m_lane].offset, b->GetDesc().ByteWidth};
          }
          m_bufferInfos[bi++] = info;
        }
        break;
      case spirv::BindingKind::StorageBufferReadOnly:
        wr.pBufferInfo = &m_bufferInfos[bi];
        for (uint32_t k = 0; k < lb.count; ++k) {
          const uint32_t slot = lb.reg + k;
          SRVImpl* v = slot < kShaderResourceSlots ? st.resources[slot] : nullptr;
          VkDescriptorBufferInfo info = kNullBuffer;
          if (v && v->buffer) {
            // This is a reference, so the values read after EnsureSlice are the ones it has just
            // stored.
            const BufferImpl::Slice& slice = v->buffer->slices[m_lane];
            if (!v->buffer->IsDynamic()) info = {v->buffer->BufferOn(m_lane), v->offset, v->range};
            else if (EnsureSlice(v->buffer)) info = {slice.buffer, slice.offset + v->offset, v->range};
          }
          m_bufferInfos[bi++] = info;
        }
        break;
      case spirv::BindingKind::StorageBufferReadWrite:
        wr.pBufferInfo = &m_bufferInfos[bi];
        for (uint32_t k = 0; k < lb.count; ++k) {
          const uint32_t slot = lb.reg + k;
          // Writable buffers are offered to compute alone; a graphics stage that declares one gets
          // the null buffer.
          UAVImpl* u = compute && slot < kUnorderedAccessSlots ? m_state.uavs[slot] : nullptr;
          // The handle is taken directly rather than per lane, which holds because Dispatch moves
          // to the main lane first.
          m_bufferInfos[bi++] = u ? VkDescriptorBufferInfo{u->buffer->buffer, u->offset, u->range} : kNullBuffer;
        }
        break;
      case spirv::BindingKind::SampledImage:
        wr.pImageInfo = &m_imageInfos[ii];
        for (uint32_t k = 0; k < lb.count; ++k) {
          const uint32_t slot = lb.reg + k;
          SRVImpl* v = slot < kShaderResourceSlots ? st.resources[slot] : nullptr;
          // A texture that is also a current target reads as unbound, as in D3D, and a view
          // of the wrong kind (2D for a cube) reads as unbound too.
          if (!v || !v->texture || v->dim != lb.dim || (!compute && IsTarget(v->texture)))
            v = m_device->emptyTexture(lb.dim);
          VkDescriptorImageInfo info{VK_NULL_HANDLE, v->ViewOn(m_lane), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
          // The descriptor already names the final layout, but the transition cannot be recorded
          // here because a pass may be open. The view is noted instead, and PrepareDraw or
          // Dispatch queues its transition before the commands that read it. The empty texture
          // goes through the same check.
          if (!ShaderReadable(v, m_lane) && m_pendingViewCount < kMaxDescriptors) m_pendingViews[m_pendingViewCount++] = v;
          m_imageInfos[ii++] = info;
        }
        break;
      case spirv::BindingKind::Sampler:
        wr.pImageInfo = &m_imageInfos[ii];
        for (uint32_t k = 0; k < lb.count; ++k) {
          const uint32_t slot = lb.reg + k;
          SamplerImpl* s = slot < kSamplerSlots ? st.samplers[slot] : nullptr;
          if (!s) s = m_device->defaultSampler();
          m_imageInfos[ii++] = {s->SamplerOn(m_lane), VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
        }
        break;
      case spirv::BindingKind::StorageImage:
        wr.pImageInfo = &m_imageInfos[ii];
        for (uint32_t k = 0; k < lb.count; ++k)
          m_imageInfos[ii++] = {VK_NULL_HANDLE, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_GENERAL};
        break;
    }
  }
  return w;
}

void ContextImpl::BindVertexAndIndexBuffers() {
  VkCommandBuffer c = cmd();
  if (m_dirty & kDirtyVertexBuffers) {
    // At least one binding is passed even without an input layout, since Vulkan does not accept a
    // count of zero.
    const uint32_t n = std::max(1u, m_state.layout ? m_state.layout->slotCount : 0u);
    VkBuffer buffers[kVertexBufferSlots];
    VkDeviceSize offsets[kVertexBufferSlots], strides[kVertexBufferSlots];
    for (uint32_t i = 0; i < n; ++i) {
      BufferImpl* b = m_state.vertexBuffers[i];
      buffers[i] = VK_NULL_HANDLE;
      offsets[i] = 0;
      strides[i] = m_state.strides[i];
      // A slot is bound as null with stride 0 when its buffer is missing, lacks the vertex flag,
      // has an offset at or past its end, or has a stride over 2048. An offset of 256 into a
      // 256-byte buffer is already out.
      if (!b || !(b->GetDesc().BindFlags & BIND_VERTEX_BUFFER) || m_state.offsets[i] >= b->GetDesc().ByteWidth ||
          m_state.strides[i] > 2048)
        strides[i] = 0;
      else if (!b->IsDynamic()) {
        buffers[i] = b->BufferOn(m_lane);
        offsets[i] = m_state.offsets[i];
      } else if (EnsureSlice(b)) {
        buffers[i] = b->slices[m_lane].buffer;
        // The ring offset and the caller's offset add up: a slice at 4096 with an offset of 64 is
        // bound at 4160.
        offsets[i] = b->slices[m_lane].offset + m_state.offsets[i];
      }
    }
    vk13().CmdBindVertexBuffers2(c, 0, n, buffers, offsets, nullptr, strides);
    m_dirty &= ~kDirtyVertexBuffers;
  }
  // Without an index buffer the bit stays set, so the bind happens at the first draw after one is
  // set.
  if ((m_dirty & kDirtyIndexBuffer) && m_state.indexBuffer) {
    BufferImpl* b = m_state.indexBuffer;
    const VkIndexType type = m_state.indexFormat == FORMAT_R16_UINT ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32;
    if (!b->IsDynamic()) {
      vkCmdBindIndexBuffer(c, b->BufferOn(m_lane), m_state.indexOffset, type);
    } else if (EnsureSlice(b)) {
      vkCmdBindIndexBuffer(c, b->slices[m_lane].buffer, b->slices[m_lane].offset + m_state.indexOffset, type);
    }
    m_dirty &= ~kDirtyIndexBuffer;
  }
}

// Sets the state that pipelines leave open. A new command buffer has none of it, which is why
// BeginSegment marks all three bits.
void ContextImpl::SetDynamicState() {
  VkCommandBuffer c = cmd();
  if (m_dirty & kDirtyViewport) {
    Viewport v = m_state.viewport;
    if (!m_state.viewportSet) v = {0, 0, float(m_renderExtent.width), float(m_renderExtent.height), 0, 1};
    // D3D's y runs down the screen with +1 at the top of clip space; a negative height
    // makes Vulkan agree, so shaders and matrices stay as they are.
    VkViewport vp{v.TopLeftX, v.TopLeftY + v.Height, v.Width, -v.Height, std::clamp(v.MinDepth, 0.0f, 1.0f),
                  std::clamp(v.MaxDepth, 0.0f, 1.0f)};
    // A viewport with TopLeftY 0 and Height 720 is set as y 720 and height -720, so it covers the
    // same rows with the direction reversed.
    vkCmdSetViewport(c, 0, 1, &vp);
    // The scissor is the whole render area, whatever the viewport is.
    VkRect2D scissor{{0, 0}, m_renderExtent};
    vkCmdSetScissor(c, 0, 1, &scissor);
    m_dirty &= ~kDirtyViewport;
  }
  if (m_dirty & kDirtyStencilRef) {
    // The low eight bits count: a reference of 0x1FF is set as 0xFF.
    vkCmdSetStencilReference(c, VK_STENCIL_FACE_FRONT_AND_BACK, m_state.stencilRef & 0xFF);
    m_dirty &= ~kDirtyStencilRef;
  }
  if (m_dirty & kDirtyBlendFactor) {
    vkCmdSetBlendConstants(c, m_state.blendFactor);
    m_dirty &= ~kDirtyBlendFactor;
  }
}

// Brings the command buffer up to date with the bound state, or returns false when the draw must
// be dropped. The order matters: the pipeline gives the layout, the lane decides which handles are
// used, descriptors reveal the transitions needed, and these must precede the pass.
bool ContextImpl::PrepareDraw() {
  if (!m_recording || m_device->lost() || !m_state.vs) return false;
  if (m_state.numTargets == 0 && !m_state.depth) return false;
  const Viewport& v = m_state.viewport;
  // Written as a negated test so that a NaN width or height is refused as well as zero and
  // negative ones.
  if (m_state.viewportSet && !(v.Width > 0.0f && v.Height > 0.0f)) return false;
  // ResolvePipeline clears a bit that PickLane still has to see.
  const uint32_t dirty = m_dirty;
  if (m_dirty & kDirtyPipeline) ResolvePipeline();
  if (!m_cached || !m_cached->pipeline) return false;
  if (m_laneCount > 1) {
    PickLane(dirty);
    // A lane switch starts a new command buffer; if that fails there is nothing to record into.
    if (!m_recording) return false;
  }
  m_pipeline = m_cached->On(m_lane);

  // Evaluated after PickLane, because a switch resets m_pushedLayout and sets the dirty bit. A
  // different layout needs a new push even when no binding changed.
  const bool push = (m_dirty & kDirtyDescriptors) || m_pushedLayout != m_layout;
  uint32_t writes = 0;
  if (push) writes = BuildDescriptors(*m_layout, false);
  if (m_pendingViewCount || m_computeWritesPending) {
    // Queued, so that they share the pass's barrier batch when the pass begins here.
    EndRendering();
    for (uint32_t i = 0; i < m_pendingViewCount; ++i) {
      SRVImpl* p = m_pendingViews[i];
      QueueTransition(p->texture, p->firstMip, p->mipCount, p->firstLayer, p->layerCount,
                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    }
    m_pendingViewCount = 0;
    // Compute wrote buffers that this draw may read as vertices, indices or resources.
    if (m_computeWritesPending) m_fullBarrierPending = true;
    m_computeWritesPending = false;
  }
  if (!m_rendering && !BeginRendering()) return false;
  // From here the open pass matches the bound targets.
  m_dirty &= ~kDirtyTargets;

  VkCommandBuffer c = cmd();
  // m_pipeline is the current lane's handle, so this comparison also covers a pass that moved to
  // the other lane.
  if (m_boundPipeline != m_pipeline) {
    vkCmdBindPipeline(c, VK_PIPELINE_BIND_POINT_GRAPHICS, m_pipeline);
    m_boundPipeline = m_pipeline;
  }
  if (push) {
    if (writes)
      m_lanes[m_lane].pushDescriptors(c, VK_PIPELINE_BIND_POINT_GRAPHICS, m_layout->LayoutOn(m_lane), 0, writes,
                                      m_writes);
    m_pushedLayout = m_layout;
    m_dirty &= ~kDirtyDescriptors;
  }
  BindVertexAndIndexBuffers();
  SetDynamicState();
  return true;
}

// ---- draws ----

void ContextImpl::Draw(uint32_t vertexCount, uint32_t startVertex) {
  // Draws are counted and traced as they were called, before any check, so the totals include
  // draws that are then dropped.
  ++m_counters.Draws;
  if (TraceEntry* e = Trace(Call::Draw)) {
    e->args[0] = vertexCount;
    e->args[1] = startVertex;
  }
  if (vertexCount == 0 || !PrepareDraw()) return;
  vkCmdDraw(cmd(), vertexCount, 1, startVertex, 0);
}

void ContextImpl::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
  ++m_counters.Draws;
  if (TraceEntry* e = Trace(Call::DrawIndexed)) {
    e->args[0] = indexCount;
    e->args[1] = startIndex;
    // The bit pattern is kept, so a base vertex of -1 is traced as 0xFFFFFFFF.
    e->args[2] = static_cast<uint32_t>(baseVertex);
  }
  // PrepareDraw does not look for a missing index buffer, so it is checked here, before any pass
  // is opened for the draw.
  if (indexCount == 0 || !m_state.indexBuffer || !PrepareDraw()) return;
  vkCmdDrawIndexed(cmd(), indexCount, 1, startIndex, baseVertex, 0);
}

void ContextImpl::DrawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertex,
                                uint32_t startInstance) {
  ++m_counters.Draws;
  if (TraceEntry* e = Trace(Call::DrawInstanced)) {
    e->args[0] = vertexCountPerInstance;
    e->args[1] = instanceCount;
    e->args[2] = startVertex;
    e->args[3] = startInstance;
  }
  if (vertexCountPerInstance == 0 || instanceCount == 0 || !PrepareDraw()) return;
  vkCmdDraw(cmd(), vertexCountPerInstance, instanceCount, startVertex, startInstance);
}

void ContextImpl::DrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndex,
                                       int32_t baseVertex, uint32_t startInstance) {
  ++m_counters.Draws;
  if (TraceEntry* e = Trace(Call::DrawIndexedInstanced)) {
    e->args[0] = indexCountPerInstance;
    e->args[1] = instanceCount;
    e->args[2] = startIndex;
    e->args[3] = static_cast<uint32_t>(baseVertex);
  }
  if (indexCountPerInstance == 0 || instanceCount == 0 || !m_state.indexBuffer || !PrepareDraw()) return;
  vkCmdDrawIndexed(cmd(), indexCountPerInstance, instanceCount, startIndex, baseVertex, startInstance);
}

// Unlike a draw, a dispatch rebuilds and pushes its descriptors each time and does not consult the
// dirty bits.
void ContextImpl::Dispatch(uint32_t x, uint32_t y, uint32_t z) {
  ++m_counters.Dispatches;
  if (TraceEntry* e = Trace(Call::Dispatch)) {
    e->args[0] = x;
    e->args[1] = y;
    e->args[2] = z;
  }
  CSImpl* cs = m_state.cs;
  constexpr uint32_t kMaxGroups = 65535;
  // The limit applies to each axis separately: 65535 groups are accepted and 65536 drop the call.
  if (!m_recording || m_device->lost() || !cs || !cs->pipeline || x == 0 || y == 0 || z == 0 || x > kMaxGroups ||
      y > kMaxGroups || z > kMaxGroups)
    return;
  // The lane comes first, since ending the pass, building descriptors and binding all use the
  // current lane's handles.
  UseMainLane();
  // Vulkan does not allow a dispatch inside a rendering pass. The next draw opens a new one that
  // loads the targets.
  EndRendering();
  const uint32_t writes = BuildDescriptors(*cs->layout, true);
  for (uint32_t i = 0; i < m_pendingViewCount; ++i) {
    SRVImpl* p = m_pendingViews[i];
    QueueTransition(p->texture, p->firstMip, p->mipCount, p->firstLayer, p->layerCount,
                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  }
  m_pendingViewCount = 0;
  // Whatever earlier work read or wrote of the buffers this dispatch writes is done first.
  FullBarrier();
  VkCommandBuffer c = cmd();
  if (m_boundCompute != cs->pipeline) {
    vkCmdBindPipeline(c, VK_PIPELINE_BIND_POINT_COMPUTE, cs->pipeline);
    m_boundCompute = cs->pipeline;
  }
  if (writes) m_lanes[kMainLane].pushDescriptors(c, VK_PIPELINE_BIND_POINT_COMPUTE, cs->layout->layout, 0, writes, m_writes);
  vkCmdDispatch(c, x, y, z);
  // The next PrepareDraw sees this, closes any pass and asks for a full barrier before it reads
  // what the dispatch wrote.
  m_computeWritesPending = true;
  m_dirty &= ~kDirtyComputeDescriptors;
}

}  // namespace gpu::vk
