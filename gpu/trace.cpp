/*
 * Turns a recorded call's enum value into text for messages, through one switch that gives each
 * enumerator its own spelling. It keeps no state, and the results are string literals, so a
 * returned pointer stays valid for the whole run and must not be freed.
 */
#include "gpu/trace.h"

namespace gpu {

const char* CallName(Call call) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point out
  // a Call value added without a case here. Matching is by enumerator, not position, so reordering
  // the enum leaves the names right. A value-initialized TraceEntry holds value 0 and reads as
  // IASetInputLayout until its call is set.
  switch (call) {
    case Call::IASetInputLayout: return "IASetInputLayout";
    case Call::IASetVertexBuffers: return "IASetVertexBuffers";
    case Call::IASetIndexBuffer: return "IASetIndexBuffer";
    case Call::IASetPrimitiveTopology: return "IASetPrimitiveTopology";
    case Call::VSSetShader: return "VSSetShader";
    case Call::GSSetShader: return "GSSetShader";
    case Call::PSSetShader: return "PSSetShader";
    case Call::CSSetShader: return "CSSetShader";
    case Call::VSSetConstantBuffers: return "VSSetConstantBuffers";
    case Call::GSSetConstantBuffers: return "GSSetConstantBuffers";
    case Call::PSSetConstantBuffers: return "PSSetConstantBuffers";
    case Call::CSSetConstantBuffers: return "CSSetConstantBuffers";
    case Call::VSSetShaderResources: return "VSSetShaderResources";
    case Call::GSSetShaderResources: return "GSSetShaderResources";
    case Call::PSSetShaderResources: return "PSSetShaderResources";
    case Call::CSSetShaderResources: return "CSSetShaderResources";
    case Call::VSSetSamplers: return "VSSetSamplers";
    case Call::GSSetSamplers: return "GSSetSamplers";
    case Call::PSSetSamplers: return "PSSetSamplers";
    case Call::CSSetSamplers: return "CSSetSamplers";
    case Call::CSSetUnorderedAccessViews: return "CSSetUnorderedAccessViews";
    case Call::RSSetState: return "RSSetState";
    case Call::RSSetViewports: return "RSSetViewports";
    case Call::OMSetRenderTargets: return "OMSetRenderTargets";
    case Call::OMSetDepthStencilState: return "OMSetDepthStencilState";
    case Call::OMSetBlendState: return "OMSetBlendState";
    case Call::ClearRenderTargetView: return "ClearRenderTargetView";
    case Call::ClearDepthStencilView: return "ClearDepthStencilView";
    case Call::Map: return "Map";
    case Call::Unmap: return "Unmap";
    case Call::UpdateSubresource: return "UpdateSubresource";
    case Call::CopyResource: return "CopyResource";
    case Call::GenerateMips: return "GenerateMips";
    case Call::Draw: return "Draw";
    case Call::DrawIndexed: return "DrawIndexed";
    case Call::DrawInstanced: return "DrawInstanced";
    case Call::DrawIndexedInstanced: return "DrawIndexedInstanced";
    case Call::Dispatch: return "Dispatch";
    case Call::Present: return "Present";
  }
  // Reached only by a number that matches no enumerator, such as 500 cast to Call; the caller
  // still gets printable text instead of null.
  return "?";
}

}  // namespace gpu
