/*
 * Loads precompiled shader bytecode, creates the Direct3D 11 stage objects from it, and owns the
 * input layout and the buffers that go with them. CompileCreateShader comes first, because the
 * layouts are checked against the vertex bytecode it keeps. Matrices travel in two steps:
 * SetMatrices fills an array in memory, and SetMatrixBuffer_VS or SetMatrixBuffer_GS uploads and
 * binds it. Device and mapping failures are thrown as sysException, so callers get no status to
 * test.
 */
#include "gfx/ShaderBase.h"

#include <cmath>
#include <cstring>

#include "content/sysContentPath.h"
#include "core/sysException.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysFileBytes.h"
#include "gfx/sysFont.h"
#include "gfx/sysRelease.h"

namespace {

constexpr const char* kFile = "shaderBase.cpp";
// Fixed tags passed into the error messages to tell the failing step. Some steps share one:
// kLineParamBuffer covers both a bad index and a failed creation, and the HRESULT tells them
// apart.
constexpr int kLineOpen = 162;
constexpr int kLineBlob = 181;
constexpr int kLineCreateVS = 206;
constexpr int kLineCreateGS = 213;
constexpr int kLineCreatePS = 220;
constexpr int kLineCreateCS = 227;
constexpr int kLineLayout2d = 264;
constexpr int kLineLayout = 275;
constexpr int kLineComputeBuffer = 296;
constexpr int kLineComputeSRV = 308;
constexpr int kLineComputeUAV = 319;
constexpr int kLineThreadBuffer = 331;
constexpr int kLineSetThreadBuffer = 348;
constexpr int kLineMatrixBuffer = 385;
constexpr int kLineMatrixVS = 410;
constexpr int kLineMatrixGS = 427;
constexpr int kLineParamBuffer = 469;
constexpr int kLineMapParam = 477;

// Compiled shaders are a few kilobytes; anything beyond this is not one of ours and is
// refused before it is read into memory.
constexpr uint64_t kMaxShaderFileSize = 16 * 1024 * 1024;

// CreateComputeBuffers sizes the dispatch on the assumption that one group handles this many
// elements. A compute shader declaring fewer threads per group would get too few groups.
constexpr uint32_t kThreadsPerGroup = 1024;

// Clearing the pointer makes a second release harmless, since deleting null does nothing.
template <typename T>
void SafeDelete(T*& p) {
  delete p;
  p = nullptr;
}

[[noreturn]] void ThrowHr(int iLine, const char* szFunction, HRESULT hr) {
  throw sysException(sysHResultMessage(kFile, iLine, szFunction, hr));
}

}  // namespace

// Each occurrence is replaced, in folder and extension alike, so hlsl/quad.hlsl becomes
// cso/quad.cso under the content path.
std::wstring ShaderObjectPath(const std::wstring& strName) {
  std::wstring strPath = sysContentPath() + strName;
  static const std::wstring kFrom = L"hlsl";
  static const std::wstring kTo = L"cso";
  size_t iPos = 0;
  while ((iPos = strPath.find(kFrom, iPos)) != std::wstring::npos) {
    strPath.replace(iPos, kFrom.size(), kTo);
    iPos += kTo.size();
  }
  return strPath;
}

// Identity is its own transpose, so an upload made before the first SetMatrices still gives the
// shader valid, neutral matrices.
ShaderBase::ShaderBase() {
  for (D3DXMATRIX& m : m_mMatrices) D3DXMatrixIdentity(&m);
}

ShaderBase::~ShaderBase() { ReleaseShader(); }

// Nothing is compiled here; the compiled file is read and handed to the device. The read comes
// before any release, so a missing or oversized file throws while the stage's previous shader is
// still in place.
void ShaderBase::CompileCreateShader(int iStage, const std::wstring& strName) {
  if (g_pFont && g_pD3D11) g_pFont->ShowStatusText(strName);

  const std::wstring strPath = ShaderObjectPath(strName);
  const char* const szFunction = "ShaderBase::CompileCreateShader";
  std::vector<uint8_t> bytes;
  const sysFileRead read = sysReadFileBytes(strPath, kMaxShaderFileSize, &bytes);
  if (read == sysFileRead::eTooLarge) ThrowHr(kLineBlob, szFunction, E_OUTOFMEMORY);
  if (read != sysFileRead::eOk) throw sysException(sysTextMessage(kFile, kLineOpen, szFunction, strPath));

  // The old blob and shader go first, then the member takes ownership of the new blob before the
  // create call. If that call throws, ReleaseShader can still free the blob.
  ShaderBlob* pBlob = new ShaderBlob(std::move(bytes));
  switch (iStage) {
    case eStageGeometry:
      SafeDelete(m_pGSBlob);
      SafeRelease(m_pGS);
      m_pGSBlob = pBlob;
      CreateGS();
      break;
    case eStagePixel:
      SafeDelete(m_pPSBlob);
      SafeRelease(m_pPS);
      m_pPSBlob = pBlob;
      CreatePS();
      break;
    case eStageCompute:
      SafeDelete(m_pCSBlob);
      SafeRelease(m_pCS);
      m_pCSBlob = pBlob;
      CreateCS();
      break;
    default:
      // The vertex stage is the default, so any unrecognised stage value also lands here.
      SafeDelete(m_pVSBlob);
      SafeRelease(m_pVS);
      m_pVSBlob = pBlob;
      CreateVS();
      break;
  }
}

// Needs m_pVSBlob to be set. The blob is kept after creation because the input layouts need its
// bytes later.
void ShaderBase::CreateVS() {
  const HRESULT hr = g_pDevice->CreateVertexShader(m_pVSBlob->GetBufferPointer(), m_pVSBlob->GetBufferSize(), &m_pVS);
  if (FAILED(hr)) ThrowHr(kLineCreateVS, "ShaderBase::CreateVS", hr);
}

void ShaderBase::CreateGS() {
  const HRESULT hr =
      g_pDevice->CreateGeometryShader(m_pGSBlob->GetBufferPointer(), m_pGSBlob->GetBufferSize(), &m_pGS);
  if (FAILED(hr)) ThrowHr(kLineCreateGS, "ShaderBase::CreateGS", hr);
}

void ShaderBase::CreatePS() {
  const HRESULT hr = g_pDevice->CreatePixelShader(m_pPSBlob->GetBufferPointer(), m_pPSBlob->GetBufferSize(), &m_pPS);
  if (FAILED(hr)) ThrowHr(kLineCreatePS, "ShaderBase::CreatePS", hr);
}

void ShaderBase::CreateCS() {
  const HRESULT hr =
      g_pDevice->CreateComputeShader(m_pCSBlob->GetBufferPointer(), m_pCSBlob->GetBufferSize(), &m_pCS);
  if (FAILED(hr)) ThrowHr(kLineCreateCS, "ShaderBase::CreateCS", hr);
}

// The vertex is tightly packed: position takes 12 bytes at offset 0, colour 16 at offset 12 and
// texture coordinates 8 at offset 28, 36 bytes in all. Vertex structures used with this layout
// must match.
void ShaderBase::CreatePolygonLayout_2d() {
  const gpu::InputElementDesc elements[3] = {
      {"POSITION", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, 0, gpu::INPUT_PER_VERTEX_DATA, 0},
      {"COLOR", 0, gpu::FORMAT_R32G32B32A32_FLOAT, 0, gpu::APPEND_ALIGNED_ELEMENT, gpu::INPUT_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 0, gpu::FORMAT_R32G32_FLOAT, 0, gpu::APPEND_ALIGNED_ELEMENT, gpu::INPUT_PER_VERTEX_DATA, 0},
  };
  // Direct3D validates the layout against the vertex shader's input signature, so the vertex stage
  // must be loaded first.
  if (!m_pVSBlob) ThrowHr(kLineLayout2d, "ShaderBase::CreatePolygonLayout_2d", E_POINTER);
  SafeRelease(m_pLayout);
  const HRESULT hr = g_pDevice->CreateInputLayout(elements, 3, m_pVSBlob->GetBufferPointer(),
                                                  m_pVSBlob->GetBufferSize(), &m_pLayout);
  if (FAILED(hr)) ThrowHr(kLineLayout2d, "ShaderBase::CreatePolygonLayout_2d", hr);
}

void ShaderBase::CreatePolygonLayout(const gpu::InputElementDesc* pElements, uint32_t iCount) {
  // Checked before the release, so a call made too early leaves an existing layout untouched.
  if (!m_pVSBlob) ThrowHr(kLineLayout, "ShaderBase::CreatePolygonLayout", E_POINTER);
  SafeRelease(m_pLayout);
  const HRESULT hr = g_pDevice->CreateInputLayout(pElements, iCount, m_pVSBlob->GetBufferPointer(),
                                                  m_pVSBlob->GetBufferSize(), &m_pLayout);
  if (FAILED(hr)) ThrowHr(kLineLayout, "ShaderBase::CreatePolygonLayout", hr);
}

// Makes one structured buffer with a read view and a write view over the same elements, a small
// constant buffer, and the group counts. When pData is given it must hold iCount times iSize
// bytes; with null the initial contents are undefined.
void ShaderBase::CreateComputeBuffers(uint32_t iCount, uint32_t iSize, const void* pData) {
  const char* const szFunction = "ShaderBase::CreateComputeBuffers";
  // A second call replaces the buffers rather than leaking the first set.
  SafeRelease(m_pThreadBuffer);
  SafeRelease(m_pComputeUAV);
  SafeRelease(m_pComputeSRV);
  SafeRelease(m_pComputeBuffer);

  m_iElementCount = iCount;
  // Widened before multiplying, because 65536 elements of 65536 bytes would wrap to 0 in 32 bits
  // and slip past the check below.
  const uint64_t iBytes = static_cast<uint64_t>(iCount) * iSize;
  if (iBytes > UINT32_MAX) ThrowHr(kLineComputeBuffer, szFunction, E_INVALIDARG);

  gpu::BufferDesc desc;
  desc.ByteWidth = static_cast<uint32_t>(iBytes);
  desc.Usage = gpu::USAGE_DEFAULT;
  desc.BindFlags = gpu::BIND_UNORDERED_ACCESS | gpu::BIND_SHADER_RESOURCE;
  desc.CPUAccessFlags = 0;
  desc.MiscFlags = gpu::RESOURCE_MISC_BUFFER_STRUCTURED;
  desc.StructureByteStride = iSize;
  gpu::SubresourceData init;
  init.pSysMem = pData;
  HRESULT hr = g_pDevice->CreateBuffer(desc, pData ? &init : nullptr, &m_pComputeBuffer);
  if (FAILED(hr)) ThrowHr(kLineComputeBuffer, szFunction, hr);

  gpu::ShaderResourceViewDesc srvDesc;
  // Views of a structured buffer must use the unknown format; the element size comes from the
  // buffer's stride.
  srvDesc.Format = gpu::FORMAT_UNKNOWN;
  srvDesc.ViewDimension = gpu::SRV_DIMENSION_BUFFER;
  srvDesc.FirstElement = 0;
  srvDesc.NumElements = iCount;
  hr = g_pDevice->CreateShaderResourceView(m_pComputeBuffer, &srvDesc, &m_pComputeSRV);
  if (FAILED(hr)) ThrowHr(kLineComputeSRV, szFunction, hr);

  gpu::UnorderedAccessViewDesc uavDesc;
  uavDesc.Format = gpu::FORMAT_UNKNOWN;
  uavDesc.FirstElement = 0;
  uavDesc.NumElements = iCount;
  hr = g_pDevice->CreateUnorderedAccessView(m_pComputeBuffer, &uavDesc, &m_pComputeUAV);
  if (FAILED(hr)) ThrowHr(kLineComputeUAV, szFunction, hr);

  gpu::BufferDesc threadDesc;
  // Constant buffer sizes must be multiples of 16 bytes; SetThreadBuffer_CS fills this with three
  // integers and a zero float.
  threadDesc.ByteWidth = 16;
  threadDesc.Usage = gpu::USAGE_DYNAMIC;
  threadDesc.BindFlags = gpu::BIND_CONSTANT_BUFFER;
  threadDesc.CPUAccessFlags = gpu::CPU_ACCESS_WRITE;
  hr = g_pDevice->CreateBuffer(threadDesc, nullptr, &m_pThreadBuffer);
  if (FAILED(hr)) ThrowHr(kLineThreadBuffer, szFunction, hr);

  // Rounds up, so 1024 elements need 1 group and 1025 need 2.
  const uint32_t iGroups = (iCount + kThreadsPerGroup - 1) / kThreadsPerGroup;
  // The groups are arranged as a cube whose side is the rounded-up cube root. For 5000 elements
  // that is 5 groups, a root of about 1.71 and a side of 2, giving 8 groups. The cube can
  // therefore hold more threads than there are elements.
  uint32_t iSide = static_cast<uint32_t>(std::ceil(std::pow(static_cast<double>(iGroups), 1.0 / 3.0)));
  // pow(g, 1/3) of a perfect cube can land just above the integer (pow(8, 1/3) =
  // 2.0000000000000004 on some libms); one side less must not cover fewer groups.
  while (iSide > 1 && (iSide - 1) * (iSide - 1) * (iSide - 1) >= iGroups) --iSide;
  m_iGroups[0] = m_iGroups[1] = m_iGroups[2] = iSide;
}

// Needs CreateComputeBuffers to have run. The discard mapping drops the old contents, so all 16
// bytes are written each time. The third group count is not sent; it equals the other two.
void ShaderBase::SetThreadBuffer_CS() {
  gpu::MappedSubresource mapped;
  const HRESULT hr = g_pContext->Map(m_pThreadBuffer, 0, gpu::MAP_WRITE_DISCARD, 0, &mapped);
  if (FAILED(hr)) ThrowHr(kLineSetThreadBuffer, "ShaderBase::SetThreadBuffer_CS", hr);
  const uint32_t values[3] = {m_iGroups[0], m_iGroups[1], m_iElementCount};
  const float fZero = 0.0f;
  std::memcpy(mapped.pData, values, sizeof(values));
  std::memcpy(static_cast<uint8_t*>(mapped.pData) + 12, &fZero, 4);
  g_pContext->Unmap(m_pThreadBuffer, 0);
  g_pContext->CSSetConstantBuffers(0, 1, &m_pThreadBuffer);
}

// iSize must be a multiple of 16 and at least the size of m_mMatrices, because the upload methods
// copy that whole array.
void ShaderBase::CreateMatrixBuffer(gpu::Buffer** ppBuffer, uint32_t iSize) {
  gpu::BufferDesc desc;
  desc.ByteWidth = iSize;
  desc.Usage = gpu::USAGE_DYNAMIC;
  desc.BindFlags = gpu::BIND_CONSTANT_BUFFER;
  desc.CPUAccessFlags = gpu::CPU_ACCESS_WRITE;
  desc.MiscFlags = 0;
  desc.StructureByteStride = 0;
  SafeRelease(*ppBuffer);
  const HRESULT hr = g_pDevice->CreateBuffer(desc, nullptr, ppBuffer);
  if (FAILED(hr)) ThrowHr(kLineMatrixBuffer, "ShaderBase::CreateMatrixBuffer", hr);
}

// Combines world, then view, then projection, the order for row vectors. It changes only the array
// in memory; the shaders see the new values after an upload.
void ShaderBase::SetMatrices(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection) {
  D3DXMATRIX mWorldView, mWVP;
  D3DXMatrixMultiply(&mWorldView, &mWorld, &mView);
  D3DXMatrixMultiply(&mWVP, &mWorldView, &mProjection);

  // The inverses are those of this call's view and projection, transposed like every
  // other entry; a singular matrix gives the identity.
  D3DXMATRIX mViewInv, mProjInv;
  if (!D3DXMatrixInverse(&mViewInv, nullptr, &mView)) D3DXMatrixIdentity(&mViewInv);
  if (!D3DXMatrixInverse(&mProjInv, nullptr, &mProjection)) D3DXMatrixIdentity(&mProjInv);

  // Transposed because HLSL packs matrices by column unless told otherwise. The index order is a
  // contract with the shaders' constant buffer: world, view, projection, their product, inverse
  // view, inverse projection.
  D3DXMatrixTranspose(&m_mMatrices[0], &mWorld);
  D3DXMatrixTranspose(&m_mMatrices[1], &mView);
  D3DXMatrixTranspose(&m_mMatrices[2], &mProjection);
  D3DXMatrixTranspose(&m_mMatrices[3], &mWVP);
  D3DXMatrixTranspose(&m_mMatrices[4], &mViewInv);
  D3DXMatrixTranspose(&m_mMatrices[5], &mProjInv);
}

void ShaderBase::SetMatrixBuffer_VS() {
  gpu::MappedSubresource mapped;
  const HRESULT hr = g_pContext->Map(m_pMatrixBuffer, 0, gpu::MAP_WRITE_DISCARD, 0, &mapped);
  if (FAILED(hr)) ThrowHr(kLineMatrixVS, "ShaderBase::SetMatrixBuffer_VS", hr);
  std::memcpy(mapped.pData, m_mMatrices, sizeof(m_mMatrices));
  g_pContext->Unmap(m_pMatrixBuffer, 0);
  // Binds slot 0 of the vertex stage only, after the unmap, since the buffer must not be mapped
  // while a draw uses it.
  g_pContext->VSSetConstantBuffers(0, 1, &m_pMatrixBuffer);
}

// Writes the same buffer as the vertex version but binds it to the geometry stage. A shader that
// reads the matrices in both stages needs both calls.
void ShaderBase::SetMatrixBuffer_GS() {
  gpu::MappedSubresource mapped;
  const HRESULT hr = g_pContext->Map(m_pMatrixBuffer, 0, gpu::MAP_WRITE_DISCARD, 0, &mapped);
  if (FAILED(hr)) ThrowHr(kLineMatrixGS, "ShaderBase::SetMatrixBuffer_GS", hr);
  std::memcpy(mapped.pData, m_mMatrices, sizeof(m_mMatrices));
  g_pContext->Unmap(m_pMatrixBuffer, 0);
  g_pContext->GSSetConstantBuffers(0, 1, &m_pMatrixBuffer);
}

// Slots run from 0 to 3, and a repeated call replaces the slot's buffer. iSize must be a multiple
// of 16.
void ShaderBase::CreateParamBuffer(int iIndex, uint32_t iSize) {
  if (iIndex < 0 || iIndex > 3) ThrowHr(kLineParamBuffer, "ShaderBase::CreateParamBuffer", E_INVALIDARG);
  gpu::BufferDesc desc;
  desc.ByteWidth = iSize;
  desc.Usage = gpu::USAGE_DYNAMIC;
  desc.BindFlags = gpu::BIND_CONSTANT_BUFFER;
  desc.CPUAccessFlags = gpu::CPU_ACCESS_WRITE;
  SafeRelease(m_pParamBuffer[iIndex]);
  const HRESULT hr = g_pDevice->CreateBuffer(desc, nullptr, &m_pParamBuffer[iIndex]);
  if (FAILED(hr)) ThrowHr(kLineParamBuffer, "ShaderBase::CreateParamBuffer", hr);
}

// Hands the mapping to the caller, who must write every value the shader reads, because the old
// contents are discarded, then unmap the buffer and bind it. Neither is done here.
void ShaderBase::MapParamBuffer(int iIndex, gpu::MappedSubresource* pMapped) {
  if (iIndex < 0 || iIndex > 3 || !m_pParamBuffer[iIndex]) {
    ThrowHr(kLineMapParam, "ShaderBase::MapParamBuffer", E_INVALIDARG);
  }
  const HRESULT hr = g_pContext->Map(m_pParamBuffer[iIndex], 0, gpu::MAP_WRITE_DISCARD, 0, pMapped);
  if (FAILED(hr)) ThrowHr(kLineMapParam, "ShaderBase::MapParamBuffer", hr);
}

// Sets all the stages, including null ones. Passing null unbinds what an earlier shader left
// there, so a geometry shader cannot leak into a draw that has none.
void ShaderBase::SetShaders() {
  g_pContext->IASetInputLayout(m_pLayout);
  g_pContext->VSSetShader(m_pVS);
  g_pContext->GSSetShader(m_pGS);
  g_pContext->PSSetShader(m_pPS);
  g_pContext->CSSetShader(m_pCS);
}

// Releases views before their buffer and shaders before their bytecode. The stages can be loaded
// again afterwards, but the layout and the buffers must then be created again too.
void ShaderBase::ReleaseShader() {
  SafeRelease(m_pThreadBuffer);
  SafeRelease(m_pComputeUAV);
  SafeRelease(m_pComputeSRV);
  SafeRelease(m_pComputeBuffer);
  // Iterates by reference so the release acts on the array's own slots, not on copies.
  for (gpu::Buffer*& pBuffer : m_pParamBuffer) SafeRelease(pBuffer);
  SafeRelease(m_pMatrixBuffer);
  SafeRelease(m_pLayout);
  SafeRelease(m_pCS);
  SafeRelease(m_pPS);
  SafeRelease(m_pGS);
  SafeRelease(m_pVS);
  SafeDelete(m_pCSBlob);
  SafeDelete(m_pPSBlob);
  SafeDelete(m_pGSBlob);
  SafeDelete(m_pVSBlob);
}
