#pragma once
// The immediate context: D3D11-style persistent state, set call by call, flushed at
// draw time. Bindings persist per stage and slot until replaced, whatever shaders change
// in between; a draw gives each register its shaders declare whatever is bound to that
// slot (nothing bound reads as zero). Set calls only compare and mark dirty; state is
// resolved once per draw.
#include <cstdint>
#include <vector>

#include "core/sysResult.h"
#include "gpu/objects.h"
#include "gpu/trace.h"

namespace gpu {

class Device;

// A saved copy of every binding of a context (taken with SaveState). Holds references
// to what it saved until it is destroyed.
class StateBlock : public Object {};

class DeviceContext {
public:
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  // The context lives as long as its device; these add and drop device references.
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual Device* GetDevice() = 0;

  // Input assembly. Index buffers are 32-bit (FORMAT_R32_UINT) or 16-bit (FORMAT_R16_UINT).
  virtual void IASetInputLayout(InputLayout* layout) = 0;
  virtual void IASetVertexBuffers(uint32_t startSlot, uint32_t numBuffers, Buffer* const* buffers,
                                  const uint32_t* strides, const uint32_t* offsets) = 0;
  virtual void IASetIndexBuffer(Buffer* buffer, FORMAT format, uint32_t offset) = 0;
  virtual void IASetPrimitiveTopology(PRIMITIVE_TOPOLOGY topology) = 0;

  // Shaders; null unbinds the stage (a draw needs a vertex shader, a dispatch a compute one).
  virtual void VSSetShader(VertexShader* shader) = 0;
  virtual void GSSetShader(GeometryShader* shader) = 0;
  virtual void PSSetShader(PixelShader* shader) = 0;
  virtual void CSSetShader(ComputeShader* shader) = 0;

  // Per-stage slots: constant buffers b#, shader resources t#, samplers s#. Null entries
  // (or a null array) unbind. Slots beyond the limits of descs.h are ignored.
  virtual void VSSetConstantBuffers(uint32_t startSlot, uint32_t num, Buffer* const* buffers) = 0;
  virtual void GSSetConstantBuffers(uint32_t startSlot, uint32_t num, Buffer* const* buffers) = 0;
  virtual void PSSetConstantBuffers(uint32_t startSlot, uint32_t num, Buffer* const* buffers) = 0;
  virtual void CSSetConstantBuffers(uint32_t startSlot, uint32_t num, Buffer* const* buffers) = 0;
  virtual void VSSetShaderResources(uint32_t startSlot, uint32_t num,
                                    ShaderResourceView* const* views) = 0;
  virtual void GSSetShaderResources(uint32_t startSlot, uint32_t num,
                                    ShaderResourceView* const* views) = 0;
  virtual void PSSetShaderResources(uint32_t startSlot, uint32_t num,
                                    ShaderResourceView* const* views) = 0;
  virtual void CSSetShaderResources(uint32_t startSlot, uint32_t num,
                                    ShaderResourceView* const* views) = 0;
  virtual void VSSetSamplers(uint32_t startSlot, uint32_t num, SamplerState* const* samplers) = 0;
  virtual void GSSetSamplers(uint32_t startSlot, uint32_t num, SamplerState* const* samplers) = 0;
  virtual void PSSetSamplers(uint32_t startSlot, uint32_t num, SamplerState* const* samplers) = 0;
  virtual void CSSetSamplers(uint32_t startSlot, uint32_t num, SamplerState* const* samplers) = 0;
  // u# of the compute stage; initial counts are not supported and ignored.
  virtual void CSSetUnorderedAccessViews(uint32_t startSlot, uint32_t num,
                                         UnorderedAccessView* const* views,
                                         const uint32_t* initialCounts = nullptr) = 0;

  // Rasterizer: null selects the default description.
  virtual void RSSetState(RasterizerState* state) = 0;
  virtual void RSSetViewports(uint32_t num, const Viewport* viewports) = 0;

  // Output merger: 0–8 colour views of one size plus an optional depth view.
  virtual void OMSetRenderTargets(uint32_t num, RenderTargetView* const* views,
                                  DepthStencilView* depth) = 0;
  virtual void OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilRef) = 0;
  // factor null = (1, 1, 1, 1); sample masks other than all-ones are ignored (one sample).
  virtual void OMSetBlendState(BlendState* state, const float factor[4], uint32_t sampleMask) = 0;

  virtual void ClearRenderTargetView(RenderTargetView* view, const float color[4]) = 0;
  virtual void ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth,
                                     uint8_t stencil) = 0;

  // MAP_WRITE_DISCARD on a dynamic buffer: fresh memory for the next use (the previous
  // contents are gone; earlier draws keep the data they were recorded with).
  // MAP_READ on a staging buffer or texture: waits for the GPU and returns its contents.
  virtual HRESULT Map(Resource* resource, uint32_t subresource, MAP type, uint32_t flags,
                      MappedSubresource* mapped) = 0;
  virtual void Unmap(Resource* resource, uint32_t subresource) = 0;
  // Writes CPU data into a buffer or one colour-texture subresource (mip + slice × mip
  // count); box null = the whole subresource. Calls that do not fit are ignored, as are
  // CopyResource calls between resources of different type, size or format.
  virtual void UpdateSubresource(Resource* dst, uint32_t subresource, const Box* box,
                                 const void* data, uint32_t rowPitch, uint32_t depthPitch) = 0;
  // Copies a whole resource to another of the same type, size and format.
  virtual void CopyResource(Resource* dst, Resource* src) = 0;
  // Fills mips 1… of the viewed texture from mip 0 by linear downsampling.
  virtual void GenerateMips(ShaderResourceView* view) = 0;

  virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;
  virtual void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
  virtual void DrawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount,
                             uint32_t startVertex, uint32_t startInstance) = 0;
  virtual void DrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                                    uint32_t startIndex, int32_t baseVertex,
                                    uint32_t startInstance) = 0;
  virtual void Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) = 0;

  // Unbinds everything and restores every state to its default.
  virtual void ClearState() = 0;
  // Submits recorded work without presenting.
  virtual void Flush() = 0;
  // Builds the pipeline that a draw with the current state would use, without drawing;
  // loading code calls it so no frame stalls on a pipeline build.
  virtual HRESULT PrecompileCurrentPipeline() = 0;

  // Saves every binding and state; RestoreState puts them back without counting or tracing
  // (for overlays such as the status text that must leave the state as they found it).
  virtual HRESULT SaveState(StateBlock** block) = 0;
  virtual void RestoreState(StateBlock* block) = 0;

  // Reads a texture subresource back (waits for the GPU): RGBA 8-bit (floats clamped to
  // 0…1 and rounded; B8G8R8A8 swizzled) or RGBA float. Depth formats give depth in red
  // and stencil in green (float: stencil as its integer value). Rows are tightly packed,
  // top row first.
  virtual HRESULT ReadbackRGBA8(Texture2D* texture, uint32_t subresource,
                                std::vector<uint8_t>* pixels) = 0;
  virtual HRESULT ReadbackFloat(Texture2D* texture, uint32_t subresource,
                                std::vector<float>* pixels) = 0;

  virtual const ContextCounters& GetCounters() const = 0;
  virtual void ResetCounters() = 0;
  // Attach a trace (borrowed; must outlive the attachment) or null to stop tracing.
  virtual void SetTrace(CallTrace* trace) = 0;

protected:
  DeviceContext() = default;
  virtual ~DeviceContext() = default;
};

}  // namespace gpu
