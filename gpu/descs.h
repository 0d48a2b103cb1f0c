#pragma once
// Creation descriptions and the small value types of the device API, in the D3D11
// vocabulary: the same fields, flag values and defaults, so that calling code reads
// like code written for that API. Every struct has usable defaults.
#include <cfloat>
#include <cstdint>

#include "gpu/formats.h"

namespace gpu {

enum USAGE : uint32_t {
  USAGE_DEFAULT = 0,    // device memory; initial data or UpdateSubresource
  USAGE_IMMUTABLE = 1,  // device memory, initial data required
  USAGE_DYNAMIC = 2,    // CPU-written through Map(MAP_WRITE_DISCARD)
  USAGE_STAGING = 3,    // CPU-read copy target, Map(MAP_READ)
};

enum BIND_FLAG : uint32_t {
  BIND_VERTEX_BUFFER = 0x1,
  BIND_INDEX_BUFFER = 0x2,
  BIND_CONSTANT_BUFFER = 0x4,
  BIND_SHADER_RESOURCE = 0x8,
  BIND_RENDER_TARGET = 0x20,
  BIND_DEPTH_STENCIL = 0x40,
  BIND_UNORDERED_ACCESS = 0x80,
};

enum CPU_ACCESS_FLAG : uint32_t {
  CPU_ACCESS_WRITE = 0x10000,
  CPU_ACCESS_READ = 0x20000,
};

enum RESOURCE_MISC_FLAG : uint32_t {
  RESOURCE_MISC_GENERATE_MIPS = 0x1,
  RESOURCE_MISC_TEXTURECUBE = 0x4,
  RESOURCE_MISC_BUFFER_STRUCTURED = 0x40,
};

enum MAP : uint32_t {
  MAP_READ = 1,
  MAP_WRITE = 2,
  MAP_READ_WRITE = 3,
  MAP_WRITE_DISCARD = 4,
  MAP_WRITE_NO_OVERWRITE = 5,
};

enum CLEAR_FLAG : uint32_t {
  CLEAR_DEPTH = 0x1,
  CLEAR_STENCIL = 0x2,
};

enum PRIMITIVE_TOPOLOGY : uint32_t {
  PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
  PRIMITIVE_TOPOLOGY_POINTLIST = 1,
  PRIMITIVE_TOPOLOGY_LINELIST = 2,
  PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
  PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
  PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
};

enum FILL_MODE : uint32_t { FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum CULL_MODE : uint32_t { CULL_NONE = 1, CULL_FRONT = 2, CULL_BACK = 3 };

enum COMPARISON_FUNC : uint32_t {
  COMPARISON_NEVER = 1,
  COMPARISON_LESS = 2,
  COMPARISON_EQUAL = 3,
  COMPARISON_LESS_EQUAL = 4,
  COMPARISON_GREATER = 5,
  COMPARISON_NOT_EQUAL = 6,
  COMPARISON_GREATER_EQUAL = 7,
  COMPARISON_ALWAYS = 8,
};

enum DEPTH_WRITE_MASK : uint32_t { DEPTH_WRITE_MASK_ZERO = 0, DEPTH_WRITE_MASK_ALL = 1 };

enum STENCIL_OP : uint32_t {
  STENCIL_OP_KEEP = 1,
  STENCIL_OP_ZERO = 2,
  STENCIL_OP_REPLACE = 3,
  STENCIL_OP_INCR_SAT = 4,
  STENCIL_OP_DECR_SAT = 5,
  STENCIL_OP_INVERT = 6,
  STENCIL_OP_INCR = 7,
  STENCIL_OP_DECR = 8,
};

enum BLEND : uint32_t {
  BLEND_ZERO = 1,
  BLEND_ONE = 2,
  BLEND_SRC_COLOR = 3,
  BLEND_INV_SRC_COLOR = 4,
  BLEND_SRC_ALPHA = 5,
  BLEND_INV_SRC_ALPHA = 6,
  BLEND_DEST_ALPHA = 7,
  BLEND_INV_DEST_ALPHA = 8,
  BLEND_DEST_COLOR = 9,
  BLEND_INV_DEST_COLOR = 10,
  BLEND_SRC_ALPHA_SAT = 11,
  BLEND_BLEND_FACTOR = 14,
  BLEND_INV_BLEND_FACTOR = 15,
};

enum BLEND_OP : uint32_t {
  BLEND_OP_ADD = 1,
  BLEND_OP_SUBTRACT = 2,
  BLEND_OP_REV_SUBTRACT = 3,
  BLEND_OP_MIN = 4,
  BLEND_OP_MAX = 5,
};

enum COLOR_WRITE_ENABLE : uint8_t {
  COLOR_WRITE_ENABLE_RED = 1,
  COLOR_WRITE_ENABLE_GREEN = 2,
  COLOR_WRITE_ENABLE_BLUE = 4,
  COLOR_WRITE_ENABLE_ALPHA = 8,
  COLOR_WRITE_ENABLE_ALL = 15,
};

// Sampler filters with their conventional values (min, mag, mip: P = point, L = linear).
enum FILTER : uint32_t {
  FILTER_MIN_MAG_MIP_POINT = 0x00,
  FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x01,
  FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
  FILTER_MIN_MAG_MIP_LINEAR = 0x15,
  FILTER_ANISOTROPIC = 0x55,
};

enum TEXTURE_ADDRESS_MODE : uint32_t {
  TEXTURE_ADDRESS_WRAP = 1,
  TEXTURE_ADDRESS_MIRROR = 2,
  TEXTURE_ADDRESS_CLAMP = 3,
  TEXTURE_ADDRESS_BORDER = 4,
  TEXTURE_ADDRESS_MIRROR_ONCE = 5,
};

enum INPUT_CLASSIFICATION : uint32_t {
  INPUT_PER_VERTEX_DATA = 0,
  INPUT_PER_INSTANCE_DATA = 1,
};

// Offset value meaning "directly after the previous element of the same slot".
constexpr uint32_t APPEND_ALIGNED_ELEMENT = 0xFFFFFFFFu;
constexpr float FLOAT32_MAX = FLT_MAX;

// Limits of the binding model (per stage): registers b0–b13, t0–t15, s0–s15, u0–u7.
constexpr uint32_t kConstantBufferSlots = 14;
constexpr uint32_t kShaderResourceSlots = 16;
constexpr uint32_t kSamplerSlots = 16;
constexpr uint32_t kUnorderedAccessSlots = 8;
constexpr uint32_t kVertexBufferSlots = 8;
constexpr uint32_t kRenderTargetSlots = 8;
constexpr uint32_t kViewportSlots = 1;  // one viewport is all the demo uses; extra ones are ignored

struct BufferDesc {
  uint32_t ByteWidth = 0;
  USAGE Usage = USAGE_DEFAULT;
  uint32_t BindFlags = 0;       // BIND_FLAG bits
  uint32_t CPUAccessFlags = 0;  // CPU_ACCESS_FLAG bits
  uint32_t MiscFlags = 0;       // RESOURCE_MISC_FLAG bits
  uint32_t StructureByteStride = 0;
};

struct MultisampleDesc {
  uint32_t Count = 1;
  uint32_t Quality = 0;
};

struct Texture2DDesc {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t MipLevels = 1;  // 0: the full chain down to 1 × 1
  uint32_t ArraySize = 1;  // 6 for a cube (with RESOURCE_MISC_TEXTURECUBE)
  FORMAT Format = FORMAT_R8G8B8A8_UNORM;
  MultisampleDesc SampleDesc;  // only 1 sample is supported
  USAGE Usage = USAGE_DEFAULT;
  uint32_t BindFlags = BIND_SHADER_RESOURCE;
  uint32_t CPUAccessFlags = 0;
  uint32_t MiscFlags = 0;
};

// Initial data of one subresource (buffers: the whole buffer; textures: one mip of one
// array slice, in D3D's order: slice 0 mips 0…n-1, slice 1 mips 0…n-1, …).
struct SubresourceData {
  const void* pSysMem = nullptr;
  uint32_t SysMemPitch = 0;       // bytes per row (textures)
  uint32_t SysMemSlicePitch = 0;  // unused for 2D
};

// A region of a subresource, in texels (buffers: bytes in left … right).
struct Box {
  uint32_t left = 0, top = 0, front = 0;
  uint32_t right = 0, bottom = 0, back = 1;
};

enum SRV_DIMENSION : uint32_t {
  SRV_DIMENSION_UNKNOWN = 0,  // derive from the resource
  SRV_DIMENSION_BUFFER = 1,
  SRV_DIMENSION_TEXTURE2D = 4,
  SRV_DIMENSION_TEXTURECUBE = 9,
};

// A null description (or these defaults) views the whole resource in its own format;
// a cube texture is viewed as a cube, a structured buffer as all its elements.
struct ShaderResourceViewDesc {
  FORMAT Format = FORMAT_UNKNOWN;
  SRV_DIMENSION ViewDimension = SRV_DIMENSION_UNKNOWN;
  uint32_t MostDetailedMip = 0;         // textures
  uint32_t MipLevels = 0xFFFFFFFFu;     // textures: all from MostDetailedMip on
  uint32_t FirstElement = 0;            // buffers
  uint32_t NumElements = 0;             // buffers: 0 = all
};

struct RenderTargetViewDesc {
  FORMAT Format = FORMAT_UNKNOWN;
  uint32_t MipSlice = 0;
  uint32_t ArraySlice = 0;  // a cube face
};

struct DepthStencilViewDesc {
  FORMAT Format = FORMAT_UNKNOWN;
  uint32_t MipSlice = 0;
};

// Unordered access to a structured buffer (the only kind the demo writes from compute).
struct UnorderedAccessViewDesc {
  FORMAT Format = FORMAT_UNKNOWN;
  uint32_t FirstElement = 0;
  uint32_t NumElements = 0;  // 0 = all
};

struct SamplerDesc {
  FILTER Filter = FILTER_MIN_MAG_MIP_LINEAR;
  TEXTURE_ADDRESS_MODE AddressU = TEXTURE_ADDRESS_CLAMP;
  TEXTURE_ADDRESS_MODE AddressV = TEXTURE_ADDRESS_CLAMP;
  TEXTURE_ADDRESS_MODE AddressW = TEXTURE_ADDRESS_CLAMP;
  float MipLODBias = 0.0f;
  uint32_t MaxAnisotropy = 1;
  COMPARISON_FUNC ComparisonFunc = COMPARISON_NEVER;
  // Border colour; Vulkan offers only transparent black, opaque black and opaque white,
  // so other colours are rejected with E_INVALIDARG.
  float BorderColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float MinLOD = 0.0f;
  float MaxLOD = FLOAT32_MAX;
};

struct RasterizerDesc {
  FILL_MODE FillMode = FILL_SOLID;
  CULL_MODE CullMode = CULL_BACK;
  bool FrontCounterClockwise = false;
  int32_t DepthBias = 0;
  float DepthBiasClamp = 0.0f;
  float SlopeScaledDepthBias = 0.0f;
  bool DepthClipEnable = true;
  bool ScissorEnable = false;
  bool MultisampleEnable = false;
  bool AntialiasedLineEnable = false;
};

struct DepthStencilOpDesc {
  STENCIL_OP StencilFailOp = STENCIL_OP_KEEP;
  STENCIL_OP StencilDepthFailOp = STENCIL_OP_KEEP;
  STENCIL_OP StencilPassOp = STENCIL_OP_KEEP;
  COMPARISON_FUNC StencilFunc = COMPARISON_ALWAYS;
};

struct DepthStencilDesc {
  bool DepthEnable = true;
  DEPTH_WRITE_MASK DepthWriteMask = DEPTH_WRITE_MASK_ALL;
  COMPARISON_FUNC DepthFunc = COMPARISON_LESS;
  bool StencilEnable = false;
  uint8_t StencilReadMask = 0xFF;
  uint8_t StencilWriteMask = 0xFF;
  DepthStencilOpDesc FrontFace;
  DepthStencilOpDesc BackFace;
};

struct RenderTargetBlendDesc {
  bool BlendEnable = false;
  BLEND SrcBlend = BLEND_ONE;
  BLEND DestBlend = BLEND_ZERO;
  BLEND_OP BlendOp = BLEND_OP_ADD;
  BLEND SrcBlendAlpha = BLEND_ONE;
  BLEND DestBlendAlpha = BLEND_ZERO;
  BLEND_OP BlendOpAlpha = BLEND_OP_ADD;
  uint8_t RenderTargetWriteMask = COLOR_WRITE_ENABLE_ALL;
};

struct BlendDesc {
  bool AlphaToCoverageEnable = false;
  bool IndependentBlendEnable = false;  // off: RenderTarget[0] applies to every target
  RenderTargetBlendDesc RenderTarget[kRenderTargetSlots];
};

// One vertex element, matched by semantic name and index against the vertex shader's inputs.
struct InputElementDesc {
  const char* SemanticName = nullptr;
  uint32_t SemanticIndex = 0;
  FORMAT Format = FORMAT_UNKNOWN;
  uint32_t InputSlot = 0;
  uint32_t AlignedByteOffset = APPEND_ALIGNED_ELEMENT;
  INPUT_CLASSIFICATION InputSlotClass = INPUT_PER_VERTEX_DATA;
  uint32_t InstanceDataStepRate = 0;
};

// A viewport in pixels, top-left origin, y down; sizes need not be whole numbers.
struct Viewport {
  float TopLeftX = 0.0f;
  float TopLeftY = 0.0f;
  float Width = 0.0f;
  float Height = 0.0f;
  float MinDepth = 0.0f;
  float MaxDepth = 1.0f;
};

// What Map hands back: a CPU pointer valid until Unmap, and the row/slice pitches.
struct MappedSubresource {
  void* pData = nullptr;
  uint32_t RowPitch = 0;
  uint32_t DepthPitch = 0;
};

}  // namespace gpu
