// Barriers, image-layout tracking and deferred clears.
//
// Layout changes are queued and recorded as one barrier batch per transition point (the
// start of a pass, a dispatch, a copy), each with the stages and accesses that the old
// and new layouts imply rather than a full pipeline drain. Clears of colour and depth
// targets are held back and folded into the load op of the next pass that renders to
// the same subresource; any other use of the image (sampling, copies, read-back,
// presenting, the end of the frame) records the clear as a command first.
#include <algorithm>
#include <cstring>

#include "gpu/vulkan/vk_context.h"

namespace gpu::vk {

namespace {

struct Scope {
  VkPipelineStageFlags2 stages;
  VkAccessFlags2 access;
};

constexpr VkPipelineStageFlags2 kShaderStages =
    VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_GEOMETRY_SHADER_BIT |
    VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
constexpr VkPipelineStageFlags2 kDepthStages =
    VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;

// What may have touched an image in `layout` before a barrier; only writes need making
// available, reads need only the execution dependency.
Scope SourceScope(VkImageLayout layout) {
  switch (layout) {
    case VK_IMAGE_LAYOUT_UNDEFINED: return {VK_PIPELINE_STAGE_2_NONE, 0};
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
      return {VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT};
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
      return {kDepthStages, VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT};
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL: return {kShaderStages, 0};
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL: return {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, 0};
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL:
      return {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT};
    default: return {kEveryStage, VK_ACCESS_2_MEMORY_WRITE_BIT};
  }
}

// What will use an image in `layout` after a barrier.
Scope DestinationScope(VkImageLayout layout) {
  switch (layout) {
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
      return {VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
              VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT};
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
      return {kDepthStages,
              VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT};
    // SHADER_READ covers sampled reads, and is what tools expect of this layout.
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL: return {kShaderStages, VK_ACCESS_2_SHADER_READ_BIT};
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL:
      return {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_READ_BIT};
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL:
      return {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT};
    default:
      return {kEveryStage, VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT};
  }
}

}  // namespace

// ---- barriers ----

void ContextImpl::FullBarrier() {
  m_fullBarrierPending = true;
  FlushBarriers();
}

void ContextImpl::FlushBarriers() {
  if (!m_imageBarrierCount && !m_fullBarrierPending && !m_attachmentBarrierPending) return;
  // Layout changes and memory barriers are not allowed inside a rendering scope.
  EndRendering();
  VkMemoryBarrier2 mb{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
  if (m_fullBarrierPending) {
    mb.srcStageMask = kEveryStage;
    mb.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    mb.dstStageMask = kEveryStage;
    mb.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
  } else if (m_attachmentBarrierPending) {
    // A target that keeps its layout from one pass to the next (drawn, another target
    // drawn, drawn again) still needs the earlier pass's writes ordered before this load.
    mb.srcStageMask = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT | kDepthStages;
    mb.srcAccessMask = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    mb.dstStageMask = mb.srcStageMask;
    mb.dstAccessMask = VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT |
                       VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                       VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
  }
  VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  dep.memoryBarrierCount = (m_fullBarrierPending || m_attachmentBarrierPending) ? 1 : 0;
  dep.pMemoryBarriers = &mb;
  dep.imageMemoryBarrierCount = m_imageBarrierCount;
  dep.pImageMemoryBarriers = m_imageBarriers;
  vk13().CmdPipelineBarrier2(cmd(), &dep);
  ++m_counters.Barriers;
  m_imageBarrierCount = 0;
  m_fullBarrierPending = false;
  m_attachmentBarrierPending = false;
}

void ContextImpl::QueueTransition(TextureImpl* tex, uint32_t firstMip, uint32_t mipCount, uint32_t firstLayer,
                                  uint32_t layerCount, VkImageLayout layout) {
  if (!tex->ImageOn(m_lane)) return;
  if (tex->pendingClears) {
    // The image is about to be used some other way: its held-back clears happen first.
    FlushBarriers();
    MaterializeClears(tex);
  }
  const uint32_t mips = tex->GetDesc().MipLevels;
  std::vector<VkImageLayout>& layouts = tex->LayoutsOn(m_lane);
  for (uint32_t l = firstLayer; l < firstLayer + layerCount; ++l) {
    for (uint32_t m = firstMip; m < firstMip + mipCount; ++m) {
      VkImageLayout& current = layouts[l * mips + m];
      if (current == layout) continue;
      if (m_imageBarrierCount == kMaxImageBarriers) FlushBarriers();
      const Scope src = SourceScope(current), dst = DestinationScope(layout);
      VkImageMemoryBarrier2& b = m_imageBarriers[m_imageBarrierCount++];
      b = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
      b.srcStageMask = src.stages;
      b.srcAccessMask = src.access;
      b.dstStageMask = dst.stages;
      b.dstAccessMask = dst.access;
      b.oldLayout = current;
      b.newLayout = layout;
      b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
      b.image = tex->ImageOn(m_lane);
      b.subresourceRange = {tex->aspect, m, 1, l, 1};
      current = layout;
    }
  }
}

void ContextImpl::Transition(TextureImpl* tex, uint32_t firstMip, uint32_t mipCount, uint32_t firstLayer,
                             uint32_t layerCount, VkImageLayout layout) {
  QueueTransition(tex, firstMip, mipCount, firstLayer, layerCount, layout);
  FlushBarriers();
}

bool ContextImpl::IsTarget(const TextureImpl* tex) const {
  for (uint32_t i = 0; i < m_state.numTargets; ++i)
    if (m_state.targets[i] && m_state.targets[i]->texture == tex) return true;
  return m_state.depth && m_state.depth->texture == tex;
}

// ---- deferred clears ----

ContextImpl::PendingClear* ContextImpl::FindClear(const TextureImpl* tex, uint32_t mip, uint32_t layer) {
  if (!tex->pendingClears) return nullptr;
  for (uint32_t i = 0; i < m_clearCount; ++i)
    if (m_clears[i].tex == tex && m_clears[i].mip == mip && m_clears[i].layer == layer) return &m_clears[i];
  return nullptr;
}

ContextImpl::PendingClear ContextImpl::TakeClear(PendingClear* c) {
  PendingClear taken = *c;
  *c = m_clears[--m_clearCount];
  --taken.tex->pendingClears;
  return taken;
}

void ContextImpl::RecordClear(const PendingClear& c) {
  TextureImpl* t = c.tex;
  // One batch (the CPU driver drains its queue at every one): the layout change, and the
  // ordering after earlier writes of the same layout (a previous clear or copy).
  QueueTransition(t, c.mip, 1, c.layer, 1, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  FullBarrier();
  VkImageSubresourceRange range{c.aspect, c.mip, 1, c.layer, 1};
  if (c.aspect & VK_IMAGE_ASPECT_COLOR_BIT)
    vkCmdClearColorImage(cmd(), t->ImageOn(m_lane), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &c.value.color, 1, &range);
  else
    vkCmdClearDepthStencilImage(cmd(), t->ImageOn(m_lane), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                &c.value.depthStencil, 1, &range);
}

void ContextImpl::MaterializeClears(TextureImpl* tex) {
  // Recording one clear transitions the image, which may record another of its clears:
  // each is taken off the list before it is recorded.
  for (uint32_t i = 0; i < m_clearCount;) {
    if (m_clears[i].tex != tex) {
      ++i;
      continue;
    }
    const PendingClear c = TakeClear(&m_clears[i]);
    RecordClear(c);
    c.tex->Release();
    i = 0;
  }
}

void ContextImpl::MaterializeAllClears() {
  while (m_clearCount) {
    const PendingClear c = TakeClear(&m_clears[m_clearCount - 1]);
    RecordClear(c);
    c.tex->Release();
  }
}

void ContextImpl::HoldClear(TextureImpl* t, uint32_t mip, uint32_t layer, VkImageAspectFlags aspect,
                            const VkClearValue& value) {
  // A pass already rendering to the image must end: its draws come before the clear.
  if (m_rendering && IsTarget(t)) EndRendering();
  // A draw that samples the image next must see the clear: its descriptors are rebuilt,
  // which finds the held clear and records it before the draw.
  m_dirty |= kDirtyDescriptors | kDirtyComputeDescriptors;
  if (PendingClear* c = FindClear(t, mip, layer)) {
    // A later clear of the same subresource wins; depth and stencil merge by aspect.
    if (aspect & VK_IMAGE_ASPECT_COLOR_BIT) c->value.color = value.color;
    if (aspect & VK_IMAGE_ASPECT_DEPTH_BIT) c->value.depthStencil.depth = value.depthStencil.depth;
    if (aspect & VK_IMAGE_ASPECT_STENCIL_BIT) c->value.depthStencil.stencil = value.depthStencil.stencil;
    c->aspect |= aspect;
    return;
  }
  PendingClear c{t, mip, layer, aspect, value};
  if (m_clearCount == kMaxPendingClears) {
    EndRendering();
    RecordClear(c);
    return;
  }
  t->AddRef();
  ++t->pendingClears;
  m_clears[m_clearCount++] = c;
}

void ContextImpl::ClearRenderTargetView(RenderTargetView* view, const float color[4]) {
  ++m_counters.Clears;
  if (TraceEntry* e = Trace(Call::ClearRenderTargetView)) {
    e->count = 1;
    e->objects[0] = IdOf(view);
    if (color) std::memcpy(e->values, color, 4 * sizeof(float));
  }
  if (!view || !color || !m_recording || m_device->lost()) return;
  RTVImpl* v = Impl<RTVImpl>(view);
  TextureImpl* t = v->texture;
  const uint32_t mips = t->GetDesc().MipLevels;
  VkClearValue value{};
  if (GetFormatInfo(t->GetDesc().Format).isInteger) {
    for (int i = 0; i < 4; ++i) value.color.uint32[i] = static_cast<uint32_t>(std::max(0.0f, color[i]));
  } else {
    std::memcpy(value.color.float32, color, sizeof(value.color.float32));
  }
  HoldClear(t, v->subresource % mips, v->subresource / mips, VK_IMAGE_ASPECT_COLOR_BIT, value);
}

void ContextImpl::ClearDepthStencilView(DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil) {
  ++m_counters.Clears;
  if (TraceEntry* e = Trace(Call::ClearDepthStencilView)) {
    e->count = 1;
    e->objects[0] = IdOf(view);
    e->args[0] = flags;
    e->args[1] = stencil;
    e->values[0] = depth;
  }
  if (!view || !m_recording || m_device->lost()) return;
  DSVImpl* v = Impl<DSVImpl>(view);
  TextureImpl* t = v->texture;
  VkImageAspectFlags aspect = 0;
  if (flags & CLEAR_DEPTH) aspect |= VK_IMAGE_ASPECT_DEPTH_BIT;
  if ((flags & CLEAR_STENCIL) && HasStencil(t->format)) aspect |= VK_IMAGE_ASPECT_STENCIL_BIT;
  if (!aspect) return;
  VkClearValue value{};
  value.depthStencil = {std::clamp(depth, 0.0f, 1.0f), stencil};
  HoldClear(t, v->subresource, 0, aspect, value);
}

}  // namespace gpu::vk
