#pragma once
// What a context counts and, optionally, records. Counters are always kept (a few
// increments); the call trace costs nothing until a CallTrace is attached.
#include <cstdint>
#include <vector>

namespace gpu {

class Object;

// Calls made on a context, counted whether or not they change anything (that is what
// tests of redundant-state skipping need), plus what the backend did as a result.
struct ContextCounters {
  uint64_t RSSetState = 0;
  uint64_t OMSetDepthStencilState = 0;
  uint64_t OMSetBlendState = 0;
  uint64_t OMSetRenderTargets = 0;
  uint64_t VSSetShader = 0;
  uint64_t GSSetShader = 0;
  uint64_t PSSetShader = 0;
  uint64_t CSSetShader = 0;
  uint64_t IASetInputLayout = 0;
  uint64_t Draws = 0;         // Draw, DrawIndexed, DrawInstanced, DrawIndexedInstanced
  uint64_t Dispatches = 0;
  uint64_t Maps = 0;
  uint64_t Clears = 0;
  uint64_t Presents = 0;
  uint64_t PipelinesCreated = 0;  // pipeline cache misses
  uint64_t RenderPasses = 0;      // dynamic-rendering passes begun
  uint64_t InlinePasses = 0;      // of those, on the CPU device's lane without rasterizer threads
  uint64_t HandOvers = 0;         // changes between that lane and the main one
  uint64_t Barriers = 0;          // pipeline-barrier batches recorded
};

enum class Call : uint16_t {
  IASetInputLayout,
  IASetVertexBuffers,
  IASetIndexBuffer,
  IASetPrimitiveTopology,
  VSSetShader, GSSetShader, PSSetShader, CSSetShader,
  VSSetConstantBuffers, GSSetConstantBuffers, PSSetConstantBuffers, CSSetConstantBuffers,
  VSSetShaderResources, GSSetShaderResources, PSSetShaderResources, CSSetShaderResources,
  VSSetSamplers, GSSetSamplers, PSSetSamplers, CSSetSamplers,
  CSSetUnorderedAccessViews,
  RSSetState,
  RSSetViewports,
  OMSetRenderTargets,
  OMSetDepthStencilState,
  OMSetBlendState,
  ClearRenderTargetView,
  ClearDepthStencilView,
  Map,
  Unmap,
  UpdateSubresource,
  CopyResource,
  GenerateMips,
  Draw,
  DrawIndexed,
  DrawInstanced,
  DrawIndexedInstanced,
  Dispatch,
  Present,
};

// Name of a call ("PSSetShaderResources"), for messages.
const char* CallName(Call call);

// One recorded call. Objects are recorded as ids (Object::GetId, 0 for null) so that
// a trace can be read after the objects are gone.
struct TraceEntry {
  static constexpr uint32_t kMaxObjects = 8;
  Call call{};
  uint32_t slot = 0;        // first slot of a set call
  uint32_t count = 0;       // objects[] used (set calls, OMSetRenderTargets)
  uint64_t objects[kMaxObjects] = {};
  uint64_t extra = 0;       // OMSetRenderTargets: the depth view; Map/Unmap/Copy: the resource
  uint32_t args[4] = {};    // draws: counts and starts in call order; stencil ref; map type;
                            // topology; clear flags; sample mask
  float values[6] = {};     // clear colour, depth; blend factor; viewport
};

// Attach with DeviceContext::SetTrace; every call is appended until detached.
struct CallTrace {
  std::vector<TraceEntry> entries;
  void Clear() { entries.clear(); }
};

}  // namespace gpu
