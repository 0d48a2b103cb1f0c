// Draw-time resolution: pipeline lookup, image layouts, lazy rendering, descriptor
// pushes, then the draw or dispatch itself.
#include <algorithm>
#include <cstring>

#include "gpu/vulkan/vk_context.h"

namespace gpu::vk {

namespace {
constexpr VkDescriptorBufferInfo kNullBuffer{VK_NULL_HANDLE, 0, VK_WHOLE_SIZE};

bool ShaderReadable(const SRVImpl* v) {
  const TextureImpl* t = v->texture;
  if (t->pendingClears) return false;  // the clear is recorded by the transition
  const uint32_t mips = t->GetDesc().MipLevels;
  for (uint32_t l = v->firstLayer; l < v->firstLayer + v->layerCount; ++l)
    for (uint32_t m = v->firstMip; m < v->firstMip + v->mipCount; ++m)
      if (t->layouts[l * mips + m] != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL) return false;
  return true;
}
}  // namespace

// ---- rendering scope ----

void ContextImpl::EndRendering() {
  if (!m_rendering) return;
  vkCmdEndRendering(cmd());
  m_rendering = false;
}

bool ContextImpl::BeginRendering() {
  uint32_t w = UINT32_MAX, h = UINT32_MAX;
  for (uint32_t i = 0; i < m_state.numTargets; ++i) {
    if (RTVImpl* v = m_state.targets[i]) {
      w = std::min(w, v->width);
      h = std::min(h, v->height);
    }
  }
  if (DSVImpl* d = m_state.depth) {
    w = std::min(w, d->width);
    h = std::min(h, d->height);
  }
  if (w == UINT32_MAX) {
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
    a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    RTVImpl* v = m_state.targets[i];
    if (!v) continue;
    a.imageView = v->view;
    const uint32_t mips = v->texture->GetDesc().MipLevels;
    const uint32_t mip = v->subresource % mips, layer = v->subresource / mips;
    if (PendingClear* c = FindClear(v->texture, mip, layer); c && v->width == w && v->height == h) {
      const PendingClear taken = TakeClear(c);
      a.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
      a.clearValue = taken.value;
      taken.tex->Release();  // the view still holds the texture
    }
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
    depth.imageView = d->view;
    depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    stencil = depth;
    if (PendingClear* c = FindClear(d->texture, d->subresource, 0); c && d->width == w && d->height == h) {
      const PendingClear taken = TakeClear(c);
      if (taken.aspect & VK_IMAGE_ASPECT_DEPTH_BIT) depth.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
      if (taken.aspect & VK_IMAGE_ASPECT_STENCIL_BIT) stencil.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
      depth.clearValue = stencil.clearValue = taken.value;
      taken.tex->Release();
    }
    QueueTransition(d->texture, d->subresource, 1, 0, 1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    ri.pDepthAttachment = &depth;
    if (HasStencil(d->texture->format)) ri.pStencilAttachment = &stencil;
  }
  // One batch: the targets' layout changes, the sampled images queued by the draw, and
  // the ordering of earlier passes' attachment writes before this pass loads.
  m_attachmentBarrierPending = true;
  FlushBarriers();

  vkCmdBeginRendering(cmd(), &ri);
  m_rendering = true;
  m_renderExtent = {w, h};
  ++m_counters.RenderPasses;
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
  for (uint32_t i = 0; i < m_state.numTargets; ++i)
    s.targets[i] = m_state.targets[i] ? m_state.targets[i]->texture->format : VK_FORMAT_UNDEFINED;
  s.depth = m_state.depth ? m_state.depth->texture->format : VK_FORMAT_UNDEFINED;
  return s;
}

bool ContextImpl::ResolvePipeline() {
  const GraphicsState s = CurrentGraphicsState();
  bool created = false;
  const CachedPipeline& p = m_device->pipelines()->Get(MakeKey(s), s, &created);
  if (created) ++m_counters.PipelinesCreated;
  m_pipeline = p.pipeline;
  m_layout = p.layout;
  m_dirty &= ~kDirtyPipeline;
  return m_pipeline != VK_NULL_HANDLE;
}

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
  if (b->sliceSerial == m_serial) return true;
  RingSlice s;
  if (!m_frames[m_frameIndex].ring.Allocate(b->GetDesc().ByteWidth, &s)) return false;
  std::memcpy(s.data, b->shadow.data(), b->shadow.size());
  b->sliceBuffer = s.buffer;
  b->sliceOffset = s.offset;
  b->sliceSerial = m_serial;
  return true;
}

uint32_t ContextImpl::BuildDescriptors(const PipelineLayout& layout, bool compute) {
  uint32_t w = 0, bi = 0, ii = 0;
  for (const LayoutBinding& lb : layout.bindings) {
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
          if (b && (b->GetDesc().BindFlags & BIND_CONSTANT_BUFFER)) {
            if (!b->IsDynamic()) info = {b->buffer, 0, b->GetDesc().ByteWidth};
            else if (EnsureSlice(b)) info = {b->sliceBuffer, b->sliceOffset, b->GetDesc().ByteWidth};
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
            if (!v->buffer->IsDynamic()) info = {v->buffer->buffer, v->offset, v->range};
            else if (EnsureSlice(v->buffer)) info = {v->buffer->sliceBuffer, v->buffer->sliceOffset + v->offset, v->range};
          }
          m_bufferInfos[bi++] = info;
        }
        break;
      case spirv::BindingKind::StorageBufferReadWrite:
        wr.pBufferInfo = &m_bufferInfos[bi];
        for (uint32_t k = 0; k < lb.count; ++k) {
          const uint32_t slot = lb.reg + k;
          UAVImpl* u = compute && slot < kUnorderedAccessSlots ? m_state.uavs[slot] : nullptr;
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
          VkDescriptorImageInfo info{VK_NULL_HANDLE, v->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
          if (!ShaderReadable(v) && m_pendingViewCount < kMaxDescriptors) m_pendingViews[m_pendingViewCount++] = v;
          m_imageInfos[ii++] = info;
        }
        break;
      case spirv::BindingKind::Sampler:
        wr.pImageInfo = &m_imageInfos[ii];
        for (uint32_t k = 0; k < lb.count; ++k) {
          const uint32_t slot = lb.reg + k;
          SamplerImpl* s = slot < kSamplerSlots ? st.samplers[slot] : nullptr;
          if (!s) s = m_device->defaultSampler();
          m_imageInfos[ii++] = {s->sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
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
    const uint32_t n = std::max(1u, m_state.layout ? m_state.layout->slotCount : 0u);
    VkBuffer buffers[kVertexBufferSlots];
    VkDeviceSize offsets[kVertexBufferSlots], strides[kVertexBufferSlots];
    for (uint32_t i = 0; i < n; ++i) {
      BufferImpl* b = m_state.vertexBuffers[i];
      buffers[i] = VK_NULL_HANDLE;
      offsets[i] = 0;
      strides[i] = m_state.strides[i];
      if (!b || !(b->GetDesc().BindFlags & BIND_VERTEX_BUFFER) || m_state.offsets[i] >= b->GetDesc().ByteWidth ||
          m_state.strides[i] > 2048)
        strides[i] = 0;
      else if (!b->IsDynamic()) {
        buffers[i] = b->buffer;
        offsets[i] = m_state.offsets[i];
      } else if (EnsureSlice(b)) {
        buffers[i] = b->sliceBuffer;
        offsets[i] = b->sliceOffset + m_state.offsets[i];
      }
    }
    vkCmdBindVertexBuffers2(c, 0, n, buffers, offsets, nullptr, strides);
    m_dirty &= ~kDirtyVertexBuffers;
  }
  if ((m_dirty & kDirtyIndexBuffer) && m_state.indexBuffer) {
    BufferImpl* b = m_state.indexBuffer;
    const VkIndexType type = m_state.indexFormat == FORMAT_R16_UINT ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32;
    if (!b->IsDynamic()) {
      vkCmdBindIndexBuffer(c, b->buffer, m_state.indexOffset, type);
    } else if (EnsureSlice(b)) {
      vkCmdBindIndexBuffer(c, b->sliceBuffer, b->sliceOffset + m_state.indexOffset, type);
    }
    m_dirty &= ~kDirtyIndexBuffer;
  }
}

void ContextImpl::SetDynamicState() {
  VkCommandBuffer c = cmd();
  if (m_dirty & kDirtyViewport) {
    Viewport v = m_state.viewport;
    if (!m_state.viewportSet) v = {0, 0, float(m_renderExtent.width), float(m_renderExtent.height), 0, 1};
    // D3D's y runs down the screen with +1 at the top of clip space; a negative height
    // makes Vulkan agree, so shaders and matrices stay as they are.
    VkViewport vp{v.TopLeftX, v.TopLeftY + v.Height, v.Width, -v.Height, std::clamp(v.MinDepth, 0.0f, 1.0f),
                  std::clamp(v.MaxDepth, 0.0f, 1.0f)};
    vkCmdSetViewport(c, 0, 1, &vp);
    VkRect2D scissor{{0, 0}, m_renderExtent};
    vkCmdSetScissor(c, 0, 1, &scissor);
    m_dirty &= ~kDirtyViewport;
  }
  if (m_dirty & kDirtyStencilRef) {
    vkCmdSetStencilReference(c, VK_STENCIL_FACE_FRONT_AND_BACK, m_state.stencilRef & 0xFF);
    m_dirty &= ~kDirtyStencilRef;
  }
  if (m_dirty & kDirtyBlendFactor) {
    vkCmdSetBlendConstants(c, m_state.blendFactor);
    m_dirty &= ~kDirtyBlendFactor;
  }
}

bool ContextImpl::PrepareDraw() {
  if (!m_recording || m_device->lost() || !m_state.vs) return false;
  if (m_state.numTargets == 0 && !m_state.depth) return false;
  const Viewport& v = m_state.viewport;
  if (m_state.viewportSet && !(v.Width > 0.0f && v.Height > 0.0f)) return false;
  if (m_dirty & kDirtyPipeline) ResolvePipeline();
  if (!m_pipeline) return false;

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
  m_dirty &= ~kDirtyTargets;

  VkCommandBuffer c = cmd();
  if (m_boundPipeline != m_pipeline) {
    vkCmdBindPipeline(c, VK_PIPELINE_BIND_POINT_GRAPHICS, m_pipeline);
    m_boundPipeline = m_pipeline;
  }
  if (push) {
    if (writes) m_pushDescriptors(c, VK_PIPELINE_BIND_POINT_GRAPHICS, m_layout->layout, 0, writes, m_writes);
    m_pushedLayout = m_layout;
    m_dirty &= ~kDirtyDescriptors;
  }
  BindVertexAndIndexBuffers();
  SetDynamicState();
  return true;
}

// ---- draws ----

void ContextImpl::Draw(uint32_t vertexCount, uint32_t startVertex) {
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
    e->args[2] = static_cast<uint32_t>(baseVertex);
  }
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

void ContextImpl::Dispatch(uint32_t x, uint32_t y, uint32_t z) {
  ++m_counters.Dispatches;
  if (TraceEntry* e = Trace(Call::Dispatch)) {
    e->args[0] = x;
    e->args[1] = y;
    e->args[2] = z;
  }
  CSImpl* cs = m_state.cs;
  constexpr uint32_t kMaxGroups = 65535;
  if (!m_recording || m_device->lost() || !cs || !cs->pipeline || x == 0 || y == 0 || z == 0 || x > kMaxGroups ||
      y > kMaxGroups || z > kMaxGroups)
    return;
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
  if (writes) m_pushDescriptors(c, VK_PIPELINE_BIND_POINT_COMPUTE, cs->layout->layout, 0, writes, m_writes);
  vkCmdDispatch(c, x, y, z);
  m_computeWritesPending = true;
  m_dirty &= ~kDirtyComputeDescriptors;
}

}  // namespace gpu::vk
