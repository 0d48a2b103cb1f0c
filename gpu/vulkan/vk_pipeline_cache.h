#pragma once
// Graphics pipelines, created from the full draw state and cached by it. Objects enter
// the key by id (never reused), so a key can never match a different, newer object.
#include <cstdint>
#include <unordered_map>

#include "gpu/vulkan/vk_device.h"

namespace gpu::vk {

// The objects a graphics pipeline is built from.
struct GraphicsState {
  VSImpl* vs = nullptr;
  GSImpl* gs = nullptr;
  PSImpl* ps = nullptr;
  InputLayoutImpl* layout = nullptr;
  PRIMITIVE_TOPOLOGY topology = PRIMITIVE_TOPOLOGY_TRIANGLELIST;
  RasterizerImpl* rasterizer = nullptr;
  DepthStencilImpl* depthStencil = nullptr;
  BlendImpl* blend = nullptr;
  uint32_t numTargets = 0;
  VkFormat targets[kRenderTargetSlots] = {};
  VkFormat depth = VK_FORMAT_UNDEFINED;
};

struct PipelineKey {
  uint64_t vs = 0, gs = 0, ps = 0, layout = 0, rasterizer = 0, depthStencil = 0, blend = 0;
  uint32_t topology = 0;
  uint32_t numTargets = 0;
  uint32_t targets[kRenderTargetSlots] = {};
  uint32_t depth = 0;
  uint32_t reserved = 0;  // keeps the key free of padding bytes
  bool operator==(const PipelineKey& o) const;
};

struct PipelineKeyHash {
  size_t operator()(const PipelineKey& k) const;
};

PipelineKey MakeKey(const GraphicsState& s);

struct CachedPipeline {
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkPipeline inlinePipeline = VK_NULL_HANDLE;  // the same on the inline lane, once used there
  bool inlineFailed = false;
  PipelineLayout* layout = nullptr;
  HRESULT status = S_OK;  // a state that cannot be built stays failed (no retry per draw)
  VkPipeline On(uint32_t lane) const { return lane == kMainLane ? pipeline : inlinePipeline; }
};

class PipelineCache {
public:
  explicit PipelineCache(DeviceImpl* device);
  ~PipelineCache();

  // The pipeline for `state` (key given by the caller, who already computed it).
  // `created` is set when this call built it.
  CachedPipeline& Get(const PipelineKey& key, const GraphicsState& state, bool* created);
  // Builds the pipeline's twin on the inline lane (and its shaders' and layout's) if it
  // has none; false when that fails.
  bool BuildInline(CachedPipeline* pipeline, const GraphicsState& state);

private:
  CachedPipeline Build(const GraphicsState& state);
  HRESULT Create(const GraphicsState& state, uint32_t lane, VkPipelineLayout layout, VkPipeline* out);

  DeviceImpl* m_device;
  VkPipelineCache m_cache = VK_NULL_HANDLE;
  std::unordered_map<PipelineKey, CachedPipeline, PipelineKeyHash> m_map;
};

}  // namespace gpu::vk
