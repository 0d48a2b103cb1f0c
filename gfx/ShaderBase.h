#pragma once
// The common part of every shader wrapper: loads the compiled stages from the content
// folder, creates the stage objects and the input layout, and owns the constant buffers
// the wrapper feeds (the matrix buffer, up to four parameter buffers) and, for a compute
// stage, the structured buffer with its views and the thread-count buffer. SamplerBase is
// the one set of four samplers every wrapper binds through g_pSampler.
//
// Every failing device call throws sysException in the HRESULT form naming "shaderBase.cpp"
// (or "samplerBase.cpp"), the fixed line and the operation.
#include <cstdint>
#include <string>
#include <vector>

#include "core/sysMath.h"
#include "gpu/gpu.h"

// Shader stage numbers used wherever a stage is chosen.
enum eShaderStage : int {
  eStageVertex = 0,
  eStageGeometry = 1,
  eStagePixel = 2,
  eStageCompute = 3,
};

// An owned byte container for one stage's compiled code.
class ShaderBlob {
public:
  explicit ShaderBlob(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  const void* GetBufferPointer() const { return m_bytes.data(); }
  size_t GetBufferSize() const { return m_bytes.size(); }

private:
  std::vector<uint8_t> m_bytes;
};

// The 2D vertex of every full-screen quad: POSITION float3, COLOR float4, TEXCOORD float2.
struct sysVertex2D {
  float position[3];
  float color[4];
  float texcoord[2];
};
static_assert(sizeof(sysVertex2D) == 36);

// Bytes of the matrix buffer: six 4x4 float matrices.
inline constexpr uint32_t kMatrixBufferSize = 384;

// Maps a shader's source name to its compiled file: the content prefix, then the name with
// every "hlsl" replaced by "cso" (left to right, resuming after each replacement).
std::wstring ShaderObjectPath(const std::wstring& strName);

class ShaderBase {
public:
  // All pointers null, counts 0, six matrices identity.
  ShaderBase();
  // Releases everything still held (ReleaseShader).
  virtual ~ShaderBase();
  ShaderBase(const ShaderBase&) = delete;
  ShaderBase& operator=(const ShaderBase&) = delete;

  // Shows strName on the status-text screen, loads the compiled file of one stage
  // (0 VS, 1 GS, 2 PS, 3 CS; other values VS) and creates the stage object. A file that
  // cannot be opened throws the text form naming the full path.
  void CompileCreateShader(int iStage, const std::wstring& strName);
  void CreateVS();
  void CreateGS();
  void CreatePS();
  void CreateCS();

  // Input layout of the 2D vertex against the vertex blob.
  void CreatePolygonLayout_2d();
  // Input layout of the caller's elements against the vertex blob.
  void CreatePolygonLayout(const gpu::InputElementDesc* pElements, uint32_t iCount);

  // The structured buffer of the compute stage (iCount elements of iSize bytes, optional
  // initial data), its two views, the thread buffer, and the thread-group side:
  // ceil(cbrt(ceil(iCount / 1024))) in each of the three dimensions.
  void CreateComputeBuffers(uint32_t iCount, uint32_t iSize, const void* pData);
  // Writes (groups X, groups Y, element count, 0.0) and binds it at CS b0.
  void SetThreadBuffer_CS();

  // A dynamic constant buffer of iSize bytes into *ppBuffer.
  void CreateMatrixBuffer(gpu::Buffer** ppBuffer, uint32_t iSize);
  // Fills m_mMatrices: world, view, projection and world x view x projection transposed,
  // then the inverse view and the inverse projection of this call, both transposed (so a
  // shader reads every entry of the buffer the same way).
  void SetMatrices(const D3DXMATRIX& mWorld, const D3DXMATRIX& mView, const D3DXMATRIX& mProjection);
  // Uploads the six matrices and binds the buffer at VS b0 (or GS b0).
  void SetMatrixBuffer_VS();
  void SetMatrixBuffer_GS();

  // A dynamic constant buffer of iSize bytes as parameter buffer iIndex (0…3).
  void CreateParamBuffer(int iIndex, uint32_t iSize);
  // Maps parameter buffer iIndex with write-discard; the caller writes, unmaps and binds.
  void MapParamBuffer(int iIndex, gpu::MappedSubresource* pMapped);

  // Input layout and the four stages (null unbinds a stage).
  void SetShaders();

  // Releases everything in the fixed order (buffers and views, layout, stages, blobs).
  // Safe to call again.
  void ReleaseShader();

  gpu::Buffer* m_pMatrixBuffer = nullptr;
  ShaderBlob* m_pVSBlob = nullptr;
  ShaderBlob* m_pGSBlob = nullptr;
  ShaderBlob* m_pPSBlob = nullptr;
  ShaderBlob* m_pCSBlob = nullptr;
  gpu::VertexShader* m_pVS = nullptr;
  gpu::GeometryShader* m_pGS = nullptr;
  gpu::PixelShader* m_pPS = nullptr;
  gpu::ComputeShader* m_pCS = nullptr;
  gpu::InputLayout* m_pLayout = nullptr;
  uint32_t m_iElementCount = 0;
  uint32_t m_iGroups[3] = {0, 0, 0};
  gpu::Buffer* m_pComputeBuffer = nullptr;
  gpu::ShaderResourceView* m_pComputeSRV = nullptr;
  gpu::UnorderedAccessView* m_pComputeUAV = nullptr;
  gpu::Buffer* m_pThreadBuffer = nullptr;
  D3DXMATRIX m_mMatrices[6];
  gpu::Buffer* m_pParamBuffer[4] = {};
};

// The four shared samplers (linear filtering, all mips), one per address mode.
class SamplerBase {
public:
  // Creates wrap, mirror, clamp and border in this order; throws on failure (what was
  // made is released first).
  SamplerBase();
  // Releases border, clamp, mirror, wrap.
  ~SamplerBase();
  SamplerBase(const SamplerBase&) = delete;
  SamplerBase& operator=(const SamplerBase&) = delete;

  gpu::SamplerState* m_pSamplerWrap = nullptr;
  gpu::SamplerState* m_pSamplerMirror = nullptr;
  gpu::SamplerState* m_pSamplerClamp = nullptr;
  gpu::SamplerState* m_pSamplerBorder = nullptr;
};

// The shared sampler set; created by the shader manager, or by the first draw that finds
// it missing (EnsureSampler).
extern SamplerBase* g_pSampler;

// Creates g_pSampler if it does not exist yet; returns it.
SamplerBase* EnsureSampler();
