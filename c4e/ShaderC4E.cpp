/*
 * Draws scene geometry with one indexed draw per call, after uploading a matrix block and four
 * parameter blocks. The shaders, layout and buffers are created once and must exist before the
 * first draw, which maps them. The parameter index ties a buffer's size at creation to its upload
 * and its binding. Vertex and index buffers are not set here, so the caller has to put them on the
 * shared context beforehand.
 */
#include "c4e/ShaderC4E.h"

#include <cstring>

#include "core/sysException.h"
#include "core/sysTimer.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysSM.h"

namespace {

constexpr const char* kSourceFile = "shaderC4E.cpp";
constexpr const char* kRender = "ShaderC4E::Render";
// Goes into the exception text as a fixed number; it does not follow edits to the code.
constexpr int kLineMatrixMap = 113;

constexpr uint32_t kMatricesSize = sizeof(c4eMatricesBlock);
// These values index both kParamSizes and m_pParamBuffer, so the order must agree in all three.
enum ParamBuffer : int { eParamCamera = 0, eParamFrame = 1, eParamMaterial = 2, eParamLights = 3 };
constexpr uint32_t kParamSizes[4] = {sizeof(c4eCameraBlock), sizeof(c4eFrameBlock), sizeof(c4eMaterialBlock),
                                     sizeof(c4eLightBlock)};

}  // namespace

// Offsets follow from the order: 0, 12, 24, 40, 48, 60 and 72, for 76 bytes in total. Moving an
// entry shifts those after it.
const gpu::InputElementDesc kC4eInputLayout[7] = {
    {"POSITION", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, gpu::APPEND_ALIGNED_ELEMENT, gpu::INPUT_PER_VERTEX_DATA, 0},
    {"NORMAL", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, gpu::APPEND_ALIGNED_ELEMENT, gpu::INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, gpu::FORMAT_R32G32B32A32_FLOAT, 0, gpu::APPEND_ALIGNED_ELEMENT, gpu::INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, gpu::FORMAT_R32G32_FLOAT, 0, gpu::APPEND_ALIGNED_ELEMENT, gpu::INPUT_PER_VERTEX_DATA, 0},
    {"TANGENT", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, gpu::APPEND_ALIGNED_ELEMENT, gpu::INPUT_PER_VERTEX_DATA, 0},
    {"BINORMAL", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, gpu::APPEND_ALIGNED_ELEMENT, gpu::INPUT_PER_VERTEX_DATA, 0},
    {"INDEX", 0, gpu::FORMAT_R32_UINT, 0, gpu::APPEND_ALIGNED_ELEMENT, gpu::INPUT_PER_VERTEX_DATA, 0},
};

void ShaderC4E::Initialize() {
  CompileCreateShader(eStageVertex, L"c4e_VS.hlsl");
  CompileCreateShader(eStagePixel, L"c4e_PS.hlsl");
  // Direct3D checks a layout against the vertex shader's bytecode, so that stage is compiled
  // first.
  CreatePolygonLayout(kC4eInputLayout, 7);
  CreateMatrixBuffer(&m_pMatrixBuffer, kMatricesSize);
  for (int i = 0; i < 4; ++i) CreateParamBuffer(i, kParamSizes[i]);
}

ShaderBase* CreateShaderC4E() { return sysMakeShader<ShaderC4E>(); }

namespace {

// Writes one block into parameter buffer `index` and unmaps it; the caller binds it.
template <class T>
void WriteParam(ShaderC4E& shader, int index, const T& block) {
  gpu::MappedSubresource mapped;
  shader.MapParamBuffer(index, &mapped);
  std::memcpy(mapped.pData, &block, sizeof block);
  g_pContext->Unmap(shader.m_pParamBuffer[index], 0);
}


}  // namespace

void ShaderC4E::Render(const c4eDrawParams& params) {
  gpu::DeviceContext* context = g_pContext;

  gpu::MappedSubresource mapped;
  // Discarding gives fresh memory while the GPU may still read the previous draw's data. The old
  // contents are lost, so the whole block is written.
  const HRESULT hr = context->Map(m_pMatrixBuffer, 0, gpu::MAP_WRITE_DISCARD, 0, &mapped);
  if (FAILED(hr)) throw sysException(sysHResultMessage(kSourceFile, kLineMatrixMap, kRender, hr));
  const c4eMatricesBlock matrices = c4eFillMatrices(params);
  std::memcpy(mapped.pData, &matrices, sizeof matrices);
  context->Unmap(m_pMatrixBuffer, 0);
  context->VSSetConstantBuffers(0, 1, &m_pMatrixBuffer);

  WriteParam(*this, eParamCamera, c4eFillCamera(params));
  // Slot 0 holds the matrices, so the vertex-stage slots are one above the parameter index. The
  // pixel stage counts from 0 again.
  context->VSSetConstantBuffers(1, 1, &m_pParamBuffer[eParamCamera]);
  const int64_t elapsed = g_pTimer != nullptr ? g_pTimer->m_llElapsed : 0;
  WriteParam(*this, eParamFrame, c4eFillFrame(params, elapsed, frameValue));
  context->VSSetConstantBuffers(2, 1, &m_pParamBuffer[eParamFrame]);
  WriteParam(*this, eParamMaterial, c4eFillMaterial(params.material));
  context->PSSetConstantBuffers(0, 1, &m_pParamBuffer[eParamMaterial]);
  WriteParam(*this, eParamLights, c4eFillLights(params));
  context->PSSetConstantBuffers(1, 1, &m_pParamBuffer[eParamLights]);

  const c4eMaterial* m = params.material;
  // Block 8 comes before block 7 here. Without a material all seven are null, which clears views
  // left by an earlier draw.
  gpu::ShaderResourceView* views[7] = {
      m ? m->block1.map : nullptr, m ? m->block3.map : nullptr, m ? m->block5.map : nullptr,
      m ? m->block6.map : nullptr, nullptr,                     m ? m->block8.map : nullptr,
      m ? m->block7.map : nullptr,
  };
  for (uint32_t slot = 0; slot < 7; ++slot) context->PSSetShaderResources(slot, 1, &views[slot]);
  SetShaders();

  SamplerBase* samplers = EnsureSampler();
  context->PSSetSamplers(0, 1, &samplers->m_pSamplerWrap);
  context->PSSetSamplers(1, 1, &samplers->m_pSamplerClamp);

  context->DrawIndexed(params.indexCount, 0, 0);
}
