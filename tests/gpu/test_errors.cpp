// What the device refuses, and how: byte code that is not SPIR-V, layouts the shader
// cannot use, descriptions out of range. Each returns a code and creates nothing.
#include "gpu_fixture.h"

namespace gpu_test {
namespace {

// Passes malformed input to the device and context and checks the code that comes back, in most
// cases also that the output pointer stays empty. Layouts, buffers and textures are checked
// through tables whose labels name the failing row. A few valid inputs sit next to the bad ones,
// so a device that refused everything would fail too. A new row should break one rule only, or it
// no longer shows which check refused it.
class ErrorTest : public GpuTest {};

TEST_F(ErrorTest, ByteCodeThatIsNotValidSpirvIsRejectedBeforeTheDriver) {
  auto good = ReadShader("color_PS");
  // A SPIR-V header is five 32-bit words, 20 bytes, so this ensures there is code after it and
  // that the edits below have bytes to work on.
  ASSERT_GT(good.size(), 20u);
  std::vector<uint8_t> badMagic = good;
  // Changes the magic number and leaves the length valid, so a size check alone cannot catch this
  // one.
  badMagic[0] ^= 0xFF;
  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  // One byte short, the size is no longer a multiple of the 4-byte SPIR-V word.
  std::vector<uint8_t> odd(good.begin(), good.end() - 1);
  for (const std::vector<uint8_t>* code : {&badMagic, &truncated, &odd}) {
    // A fresh pointer for each input, so the emptiness check cannot be affected by an earlier
    // call.
    Ptr<gpu::PixelShader> ps;
    EXPECT_EQ(device->CreatePixelShader(code->data(), code->size(), ps.Put()), E_INVALIDARG);
    EXPECT_FALSE(ps);
  }
  Ptr<gpu::PixelShader> ps;
  EXPECT_EQ(device->CreatePixelShader(nullptr, 0, ps.Put()), E_INVALIDARG);
  // A stage's code given to another stage is refused too.
  Ptr<gpu::VertexShader> vs;
  // The same bytes are accepted as a pixel shader below, so only the stage can be the reason for
  // this refusal.
  EXPECT_EQ(device->CreateVertexShader(good.data(), good.size(), vs.Put()), E_INVALIDARG);
  // Unaligned but valid byte code is fine.
  std::vector<uint8_t> shifted(good.size() + 1);
  // Starting one byte into the storage puts the code off a 4-byte boundary, so the device cannot
  // rely on the caller's pointer being aligned for 32-bit words.
  std::memcpy(shifted.data() + 1, good.data(), good.size());
  EXPECT_EQ(device->CreatePixelShader(shifted.data() + 1, good.size(), ps.Put()), S_OK);
}

TEST_F(ErrorTest, InputLayoutsAreMatchedAgainstTheShader) {
  const auto code = ReadShader("solid_VS");  // reads POSITION and COLOR
  using E = gpu::InputElementDesc;
  const E position = {"POSITION", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, 0};
  const E color = {"COLOR", 0, gpu::FORMAT_R32G32B32A32_FLOAT, 0, gpu::APPEND_ALIGNED_ELEMENT};
  // Explicit offsets follow the packed sizes: position ends at 12, and a four-component colour
  // ends at 28. The integer row keeps the size and offset of the float colour, so only the
  // component type is wrong. Names match without regard to case, but the semantic index must
  // agree.
  struct Case {
    const char* what;
    std::vector<E> elements;
    HRESULT expect;
  } cases[] = {
      {"exact", {position, color}, S_OK},
      {"lower-case names, an extra element", {{"position", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, 0},
                                             {"color", 0, gpu::FORMAT_R32G32B32A32_FLOAT, 0, 12},
                                             {"TEXCOORD", 0, gpu::FORMAT_R32G32_FLOAT, 0, 28}}, S_OK},
      {"semantic the shader reads is missing", {position}, E_INVALIDARG},
      {"only semantics the shader lacks", {{"NORMAL", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, 0},
                                           {"TANGENT", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, 12}}, E_INVALIDARG},
      {"wrong semantic index", {position, {"COLOR", 1, gpu::FORMAT_R32G32B32A32_FLOAT, 0, 12}}, E_INVALIDARG},
      {"integer data for a float input", {position, {"COLOR", 0, gpu::FORMAT_R32G32B32A32_UINT, 0, 12}}, E_INVALIDARG},
      {"no name", {{nullptr, 0, gpu::FORMAT_R32G32B32_FLOAT, 0, 0}, color}, E_INVALIDARG},
      {"slot out of range", {position, {"COLOR", 0, gpu::FORMAT_R32G32B32A32_FLOAT, 99, 0}}, E_INVALIDARG},
      {"duplicate semantic", {position, color, color}, E_INVALIDARG},
  };
  for (const Case& k : cases) {
    Ptr<gpu::InputLayout> layout;
    EXPECT_EQ(device->CreateInputLayout(k.elements.data(), static_cast<uint32_t>(k.elements.size()), code.data(),
                                        code.size(), layout.Put()),
              k.expect)
        << k.what;
    // Ties the pointer to the code: a layout exists exactly when the row expects S_OK.
    EXPECT_EQ(static_cast<bool>(layout), k.expect == S_OK) << k.what;
  }
  // Pixel-shader code cannot stand for a vertex signature.
  const auto ps = ReadShader("color_PS");
  const E both[] = {position, color};
  Ptr<gpu::InputLayout> layout;
  // The same two elements succeed with solid_VS in the table, so the refusal comes from the byte
  // code.
  EXPECT_EQ(device->CreateInputLayout(both, 2, ps.data(), ps.size(), layout.Put()), E_INVALIDARG);
}

TEST_F(ErrorTest, DescriptionsOutOfRange) {
  auto buffer = [](uint32_t bytes, gpu::USAGE usage, uint32_t bind, uint32_t cpu, uint32_t misc = 0,
                   uint32_t stride = 0) {
    gpu::BufferDesc d;
    d.ByteWidth = bytes;
    d.Usage = usage;
    d.BindFlags = bind;
    d.CPUAccessFlags = cpu;
    d.MiscFlags = misc;
    d.StructureByteStride = stride;
    return d;
  };
  // The sizes are picked to miss one rule each. 65552 is 65536 + 16, still a multiple of 16, so
  // only the 64 KiB limit is exceeded. A stride of 52 fits into 100 once with 48 left over.
  struct BufferCase {
    const char* what;
    gpu::BufferDesc desc;
  } buffers[] = {
      {"empty", buffer(0, gpu::USAGE_DEFAULT, gpu::BIND_VERTEX_BUFFER, 0)},
      {"constant size not a multiple of 16", buffer(20, gpu::USAGE_DYNAMIC, gpu::BIND_CONSTANT_BUFFER,
                                                     gpu::CPU_ACCESS_WRITE)},
      {"constant buffer over 64 KiB", buffer(65552, gpu::USAGE_DYNAMIC, gpu::BIND_CONSTANT_BUFFER,
                                              gpu::CPU_ACCESS_WRITE)},
      {"dynamic without CPU write", buffer(16, gpu::USAGE_DYNAMIC, gpu::BIND_CONSTANT_BUFFER, 0)},
      {"structured stride does not divide", buffer(100, gpu::USAGE_DEFAULT, gpu::BIND_SHADER_RESOURCE, 0,
                                                    gpu::RESOURCE_MISC_BUFFER_STRUCTURED, 52)},
      {"staging with bind flags", buffer(16, gpu::USAGE_STAGING, gpu::BIND_VERTEX_BUFFER, gpu::CPU_ACCESS_READ)},
      {"immutable without data", buffer(16, gpu::USAGE_IMMUTABLE, gpu::BIND_VERTEX_BUFFER, 0)},
  };
  for (const BufferCase& k : buffers) {
    Ptr<gpu::Buffer> b;
    // No row passes initial data. That is the very fault in the immutable row, and the others must
    // be refused for their descriptions.
    EXPECT_EQ(device->CreateBuffer(k.desc, nullptr, b.Put()), E_INVALIDARG) << k.what;
    EXPECT_FALSE(b) << k.what;
  }

  auto texture = [](uint32_t w, uint32_t h, uint32_t mips, gpu::FORMAT f, uint32_t bind, uint32_t misc = 0,
                    uint32_t array = 1) {
    gpu::Texture2DDesc d;
    d.Width = w;
    d.Height = h;
    d.MipLevels = mips;
    d.Format = f;
    d.BindFlags = bind;
    d.MiscFlags = misc;
    d.ArraySize = array;
    return d;
  };
  // A 4 by 4 texture has three mip levels (4, 2, 1), so asking for four is one too many. A cube
  // needs its faces in sixes, so five slices cannot form one.
  struct TextureCase {
    const char* what;
    gpu::Texture2DDesc desc;
  } textures[] = {
      {"zero width", texture(0, 4, 1, gpu::FORMAT_R8G8B8A8_UNORM, gpu::BIND_SHADER_RESOURCE)},
      {"too many mips", texture(4, 4, 4, gpu::FORMAT_R8G8B8A8_UNORM, gpu::BIND_SHADER_RESOURCE)},
      {"unknown format", texture(4, 4, 1, gpu::FORMAT_UNKNOWN, gpu::BIND_SHADER_RESOURCE)},
      {"depth as render target", texture(4, 4, 1, gpu::FORMAT_D24_UNORM_S8_UINT, gpu::BIND_RENDER_TARGET)},
      {"colour as depth", texture(4, 4, 1, gpu::FORMAT_R8G8B8A8_UNORM, gpu::BIND_DEPTH_STENCIL)},
      {"cube with five faces", texture(4, 4, 1, gpu::FORMAT_R8G8B8A8_UNORM, gpu::BIND_SHADER_RESOURCE,
                                       gpu::RESOURCE_MISC_TEXTURECUBE, 5)},
      {"oversized", texture(1u << 20, 4, 1, gpu::FORMAT_R8G8B8A8_UNORM, gpu::BIND_SHADER_RESOURCE)},
  };
  for (const TextureCase& k : textures) {
    Ptr<gpu::Texture2D> t;
    EXPECT_EQ(device->CreateTexture2D(k.desc, nullptr, t.Put()), E_INVALIDARG) << k.what;
    EXPECT_FALSE(t) << k.what;
  }

  // Views must fit their resource's bindings.
  gpu::Texture2DDesc plain = texture(4, 4, 1, gpu::FORMAT_R8G8B8A8_UNORM, gpu::BIND_SHADER_RESOURCE);
  Ptr<gpu::Texture2D> tex;
  // This must succeed, because the view and map checks below use the texture and would otherwise
  // fail for the wrong reason.
  ASSERT_EQ(device->CreateTexture2D(plain, nullptr, tex.Put()), S_OK);
  Ptr<gpu::RenderTargetView> rtv;
  // The texture was bound as a shader resource only, so it cannot back a render target view.
  EXPECT_EQ(device->CreateRenderTargetView(tex.get(), nullptr, rtv.Put()), E_INVALIDARG);
  gpu::ShaderResourceViewDesc cubeView;
  cubeView.ViewDimension = gpu::SRV_DIMENSION_TEXTURECUBE;
  Ptr<gpu::ShaderResourceView> srv;
  // The binding allows a shader view here, but the texture has one slice and no cube flag, so the
  // cube dimension does not fit.
  EXPECT_EQ(device->CreateShaderResourceView(tex.get(), &cubeView, srv.Put()), E_INVALIDARG);

  // Samplers: colours Vulkan cannot express as a border, inverted LOD ranges.
  gpu::SamplerDesc sd;
  // Vulkan's standard border colours have components of 0 or 1 only, so 0.5 matches none of them.
  sd.BorderColor[0] = 0.5f;
  Ptr<gpu::SamplerState> s;
  EXPECT_EQ(device->CreateSamplerState(sd, s.Put()), E_INVALIDARG);
  // Resets the border colour, so the next refusal can come only from the LOD range.
  sd = {};
  sd.MinLOD = 2.0f;
  sd.MaxLOD = 1.0f;
  EXPECT_EQ(device->CreateSamplerState(sd, s.Put()), E_INVALIDARG);

  // Mapping what cannot be mapped.
  gpu::MappedSubresource m;
  EXPECT_EQ(ctx->Map(tex.get(), 0, gpu::MAP_WRITE_DISCARD, 0, &m), E_INVALIDARG);
  // A failed map must leave a null pointer, so a caller that misses the code does not write
  // through a stale address.
  EXPECT_EQ(m.pData, nullptr);
}

TEST_F(ErrorTest, AdapterFacts) {
  gpu::AdapterInfo info;
  ASSERT_EQ(gpu::GetAdapterInfo(0, &info), S_OK);
  EXPECT_FALSE(info.Description.empty());
  EXPECT_GT(info.DedicatedVideoMemory, 0u);
  // An index past the last adapter gives this code, which lets a caller count up from 0 until it
  // appears.
  EXPECT_EQ(gpu::GetAdapterInfo(1000, &info), DXGI_ERROR_NOT_FOUND);
  EXPECT_FALSE(device->GetAdapterInfo().Description.empty());
  // S_OK here means that the device has not been lost.
  EXPECT_EQ(device->GetDeviceRemovedReason(), S_OK);
}

}  // namespace
}  // namespace gpu_test
