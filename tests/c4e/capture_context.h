/*
 * Sits between a test and the real context: the code under test draws through a CaptureContext,
 * and the test then asks Last for the bytes of a buffer. Map forwards first and notes the address
 * the real context handed out; Unmap copies the buffer from that address before the real Unmap
 * ends the mapping. The copy replaces the one from the buffer's previous mapping, so reading
 * between two updates is the only way to see both. DrawIndexed is also counted; the other calls
 * are forwarded with nothing recorded.
 */
#pragma once
// A context that passes every call to a real one and keeps a copy of what was written
// into each buffer between Map and Unmap — the bytes the renderer mapped.
#include <cstring>
#include <map>
#include <vector>

#include "gpu/gpu.h"

namespace c4etest {

class CaptureContext : public gpu::DeviceContext {
public:
  // Takes no reference on the inner context, which must therefore outlive this object.
  explicit CaptureContext(gpu::DeviceContext* inner) : m(inner) {}

  // The bytes of the last write into `buffer`; empty when it was never mapped.
  std::vector<uint8_t> Last(gpu::Buffer* buffer) const {
    // Looks up with find, so asking about an unknown buffer adds no entry. The caller gets its own
    // copy, which later Unmap calls don't change.
    const auto it = m_last.find(buffer);
    return it == m_last.end() ? std::vector<uint8_t>() : it->second;
  }
  // Counts DrawIndexed only: Draw, DrawInstanced and DrawIndexedInstanced leave it alone.
  // ResetCounters does not reset it either, so a test that wants the draws of one step must clear
  // it or take a difference.
  int draws = 0;

  // Reference counting acts on the inner context. Releasing through the wrapper never destroys the
  // wrapper itself, whose lifetime is up to whoever created it.
  uint32_t AddRef() override { return m->AddRef(); }
  uint32_t Release() override { return m->Release(); }
  gpu::Device* GetDevice() override { return m->GetDevice(); }
  void IASetInputLayout(gpu::InputLayout* l) override { m->IASetInputLayout(l); }
  void IASetVertexBuffers(uint32_t s, uint32_t n, gpu::Buffer* const* b, const uint32_t* st,
                          const uint32_t* o) override {
    m->IASetVertexBuffers(s, n, b, st, o);
  }
  void IASetIndexBuffer(gpu::Buffer* b, gpu::FORMAT f, uint32_t o) override { m->IASetIndexBuffer(b, f, o); }
  void IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY t) override { m->IASetPrimitiveTopology(t); }
  void VSSetShader(gpu::VertexShader* s) override { m->VSSetShader(s); }
  void GSSetShader(gpu::GeometryShader* s) override { m->GSSetShader(s); }
  void PSSetShader(gpu::PixelShader* s) override { m->PSSetShader(s); }
  void CSSetShader(gpu::ComputeShader* s) override { m->CSSetShader(s); }
  void VSSetConstantBuffers(uint32_t s, uint32_t n, gpu::Buffer* const* b) override {
    m->VSSetConstantBuffers(s, n, b);
  }
  void GSSetConstantBuffers(uint32_t s, uint32_t n, gpu::Buffer* const* b) override {
    m->GSSetConstantBuffers(s, n, b);
  }
  void PSSetConstantBuffers(uint32_t s, uint32_t n, gpu::Buffer* const* b) override {
    m->PSSetConstantBuffers(s, n, b);
  }
  void CSSetConstantBuffers(uint32_t s, uint32_t n, gpu::Buffer* const* b) override {
    m->CSSetConstantBuffers(s, n, b);
  }
  void VSSetShaderResources(uint32_t s, uint32_t n, gpu::ShaderResourceView* const* v) override {
    m->VSSetShaderResources(s, n, v);
  }
  void GSSetShaderResources(uint32_t s, uint32_t n, gpu::ShaderResourceView* const* v) override {
    m->GSSetShaderResources(s, n, v);
  }
  void PSSetShaderResources(uint32_t s, uint32_t n, gpu::ShaderResourceView* const* v) override {
    m->PSSetShaderResources(s, n, v);
  }
  void CSSetShaderResources(uint32_t s, uint32_t n, gpu::ShaderResourceView* const* v) override {
    m->CSSetShaderResources(s, n, v);
  }
  void VSSetSamplers(uint32_t s, uint32_t n, gpu::SamplerState* const* p) override { m->VSSetSamplers(s, n, p); }
  void GSSetSamplers(uint32_t s, uint32_t n, gpu::SamplerState* const* p) override { m->GSSetSamplers(s, n, p); }
  void PSSetSamplers(uint32_t s, uint32_t n, gpu::SamplerState* const* p) override { m->PSSetSamplers(s, n, p); }
  void CSSetSamplers(uint32_t s, uint32_t n, gpu::SamplerState* const* p) override { m->CSSetSamplers(s, n, p); }
  void CSSetUnorderedAccessViews(uint32_t s, uint32_t n, gpu::UnorderedAccessView* const* v,
                                 const uint32_t* c) override {
    m->CSSetUnorderedAccessViews(s, n, v, c);
  }
  void RSSetState(gpu::RasterizerState* s) override { m->RSSetState(s); }
  void RSSetViewports(uint32_t n, const gpu::Viewport* v) override { m->RSSetViewports(n, v); }
  void OMSetRenderTargets(uint32_t n, gpu::RenderTargetView* const* v, gpu::DepthStencilView* d) override {
    m->OMSetRenderTargets(n, v, d);
  }
  void OMSetDepthStencilState(gpu::DepthStencilState* s, uint32_t r) override { m->OMSetDepthStencilState(s, r); }
  void OMSetBlendState(gpu::BlendState* s, const float f[4], uint32_t mask) override {
    m->OMSetBlendState(s, f, mask);
  }
  void ClearRenderTargetView(gpu::RenderTargetView* v, const float c[4]) override { m->ClearRenderTargetView(v, c); }
  void ClearDepthStencilView(gpu::DepthStencilView* v, uint32_t f, float d, uint8_t s) override {
    m->ClearDepthStencilView(v, f, d, s);
  }
  HRESULT Map(gpu::Resource* r, uint32_t sub, gpu::MAP type, uint32_t flags, gpu::MappedSubresource* out) override {
    const HRESULT hr = m->Map(r, sub, type, flags, out);
    // Runs after the forwarded call because that call fills in out->pData. A failed Map leaves no
    // entry, and textures are left out because Unmap needs a buffer's ByteWidth to know how much
    // to copy.
    if (SUCCEEDED(hr) && r->GetType() == gpu::RESOURCE_DIMENSION_BUFFER) m_mapped[r] = out->pData;
    return hr;
  }
  void Unmap(gpu::Resource* r, uint32_t sub) override {
    const auto it = m_mapped.find(r);
    // There is no entry for a texture or for a buffer whose Map failed; such an Unmap is just
    // passed on.
    if (it != m_mapped.end()) {
      // The cast is valid because Map enters only resources whose type is buffer.
      auto* buffer = static_cast<gpu::Buffer*>(r);
      const auto* bytes = static_cast<const uint8_t*>(it->second);
      // Copies the full ByteWidth, however little the caller wrote: a 256-byte buffer with 64
      // bytes written still yields 256 bytes. This must come before the forwarded Unmap, after
      // which the mapped address may no longer be read.
      m_last[buffer].assign(bytes, bytes + buffer->GetDesc().ByteWidth);
      // Dropping the entry keeps a later Unmap without a Map from reading through the old address.
      m_mapped.erase(it);
    }
    m->Unmap(r, sub);
  }
  // Data uploaded this way is not captured, so Last keeps returning the bytes of the latest Map
  // and Unmap pair.
  void UpdateSubresource(gpu::Resource* d, uint32_t s, const gpu::Box* b, const void* data, uint32_t rp,
                         uint32_t dp) override {
    m->UpdateSubresource(d, s, b, data, rp, dp);
  }
  void CopyResource(gpu::Resource* d, gpu::Resource* s) override { m->CopyResource(d, s); }
  void GenerateMips(gpu::ShaderResourceView* v) override { m->GenerateMips(v); }
  void Draw(uint32_t c, uint32_t s) override { m->Draw(c, s); }
  void DrawIndexed(uint32_t c, uint32_t s, int32_t b) override {
    ++draws;
    m->DrawIndexed(c, s, b);
  }
  void DrawInstanced(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override { m->DrawInstanced(a, b, c, d); }
  void DrawIndexedInstanced(uint32_t a, uint32_t b, uint32_t c, int32_t d, uint32_t e) override {
    m->DrawIndexedInstanced(a, b, c, d, e);
  }
  void Dispatch(uint32_t x, uint32_t y, uint32_t z) override { m->Dispatch(x, y, z); }
  void ClearState() override { m->ClearState(); }
  void Flush() override { m->Flush(); }
  HRESULT PrecompileCurrentPipeline() override { return m->PrecompileCurrentPipeline(); }
  HRESULT SaveState(gpu::StateBlock** b) override { return m->SaveState(b); }
  void RestoreState(gpu::StateBlock* b) override { m->RestoreState(b); }
  HRESULT ReadbackRGBA8(gpu::Texture2D* t, uint32_t s, std::vector<uint8_t>* p) override {
    return m->ReadbackRGBA8(t, s, p);
  }
  HRESULT ReadbackFloat(gpu::Texture2D* t, uint32_t s, std::vector<float>* p) override {
    return m->ReadbackFloat(t, s, p);
  }
  const gpu::ContextCounters& GetCounters() const override { return m->GetCounters(); }
  void ResetCounters() override { m->ResetCounters(); }
  void SetTrace(gpu::CallTrace* t) override { m->SetTrace(t); }

private:
  gpu::DeviceContext* m;
  // Holds an address only from a successful Map to the matching Unmap.
  std::map<gpu::Resource*, void*> m_mapped;
  // Entries stay for the life of the wrapper and are replaced at the buffer's next Unmap.
  std::map<gpu::Buffer*, std::vector<uint8_t>> m_last;
};

}  // namespace c4etest
