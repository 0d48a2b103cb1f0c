// Textures as shaders see them: sampler address modes, cube faces, mip chains, mip
// generation, sub-region uploads, copies and staging read-back, and many small resources
// sharing memory.
#include <algorithm>
#include <cmath>

#include "rect_helper.h"

namespace gpu_test {
namespace {

// Builds small 8-bit RGBA textures from known texel values, draws or copies them through the
// device, and compares what is read back with exact colours worked out by hand. Shader tests
// create a texture, a view and a sampler, bind a fresh render target, then run one full-target
// pass with a pixel shader of their own and read that target. The fixture's constant buffer is
// shared by those passes and rewritten before each draw. The remaining tests skip shaders and
// check bytes through staging resources or read-back helpers. A target must be bound before the
// pass, because the pass sets only shader inputs.
class TextureTest : public RectTest {
protected:
  void SetUp() override {
    RectTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so this one has to stop
    // by itself before it uses a device that may not exist.
    if (HasFatalFailure()) return;
    params2 = DynamicCB(32);
  }

  // `texels` holds every level tightly packed, slice by slice and, within a slice, from the
  // largest level down, which is also the order of the initial-data array. It must hold enough
  // texels for all of them: an 8 x 8 texture with four levels starts them at 0, 64, 80 and 84 and
  // needs 85. `mips` is the real number of levels here; 0 would describe no data at all.
  Ptr<gpu::Texture2D> MakeTexture(uint32_t w, uint32_t h, uint32_t mips, const std::vector<uint32_t>& texels,
                                  uint32_t misc = 0, uint32_t arraySize = 1) {
    gpu::Texture2DDesc d;
    d.Width = w;
    d.Height = h;
    d.MipLevels = mips;
    d.ArraySize = arraySize;
    d.MiscFlags = misc;
    std::vector<gpu::SubresourceData> init;
    size_t offset = 0;
    for (uint32_t s = 0; s < arraySize; ++s)
      for (uint32_t m = 0; m < mips; ++m) {
        // A side that has shrunk to nothing still counts as one texel: a height of 1 shifted by
        // one level gives 0, which would make the pitch or the offset wrong.
        const uint32_t mw = std::max(1u, w >> m), mh = std::max(1u, h >> m);
        init.push_back({texels.data() + offset, mw * 4, 0});
        offset += size_t(mw) * mh;
      }
    Ptr<gpu::Texture2D> t;
    // Fatal gtest assertions cannot be used in a function that returns a value, so a failed
    // creation is recorded and the function carries on.
    EXPECT_EQ(device->CreateTexture2D(d, init.data(), t.Put()), S_OK);
    return t;
  }

  Ptr<gpu::SamplerState> Sampler(gpu::FILTER f, gpu::TEXTURE_ADDRESS_MODE mode) {
    gpu::SamplerDesc sd;
    sd.Filter = f;
    sd.AddressU = sd.AddressV = sd.AddressW = mode;
    Ptr<gpu::SamplerState> s;
    EXPECT_EQ(device->CreateSamplerState(sd, s.Put()), S_OK);
    return s;
  }

  // Full-target pass of `ps` with b0 = `data`, t0 = srv, s0 = sampler.
  void Pass(gpu::PixelShader* ps, const void* data, size_t bytes, gpu::ShaderResourceView* srv,
            gpu::SamplerState* sampler) {
    // The data must fit the 32 bytes of `params2`; the tests pass eight floats, which fill it
    // exactly.
    Write(params2.get(), data, bytes);
    gpu::Buffer* cb = params2.get();
    ctx->PSSetConstantBuffers(0, 1, &cb);
    ctx->PSSetShaderResources(0, 1, &srv);
    ctx->PSSetSamplers(0, 1, &sampler);
    // The inherited draw uses whatever `colorPS` holds, so the shader is swapped in for one draw
    // and the fixture's own is put back afterwards. The caller keeps its reference to `ps`, hence
    // the extra AddRef for the temporary owner.
    Ptr<gpu::PixelShader> keep = std::move(colorPS);
    ps->AddRef();
    colorPS = Ptr<gpu::PixelShader>(ps);
    const float unused[4] = {0, 0, 0, 0};
    DrawFull(unused);
    colorPS = std::move(keep);
  }

  // Two four-float registers. For the texture shader the tests fill them with scale, offset,
  // target size and, in the seventh float, the level of detail.
  Ptr<gpu::Buffer> params2;
};

TEST_F(TextureTest, EveryAddressModeOutsideTheUnitSquare) {
  // A 2 x 1 texture, red | green, sampled across u = -1 … 2 by a 12-pixel row.
  const uint32_t red = 0xFF0000FFu, green = 0xFF00FF00u;  // ABGR in memory order RGBA
  Ptr<gpu::Texture2D> tex = MakeTexture(2, 1, 1, {red, green});
  Ptr<gpu::ShaderResourceView> srv;
  ASSERT_EQ(device->CreateShaderResourceView(tex.get(), nullptr, srv.Put()), S_OK);
  Ptr<gpu::PixelShader> ps = PS("texture_PS");
  constexpr uint32_t W = 12;
  // Twelve pixels over three units of u make two pixels per texel. Pixel 0 has its centre at u =
  // 0.5 / 12 * 3 - 1 = -0.875: wrap brings that to 0.125 (red), mirror and mirror-once to 0.875
  // (green), clamp to the left edge (red), and border leaves it outside (0). Mirror and
  // mirror-once part only past u = 1, where the latter stays on the edge texel.
  struct Case {
    gpu::TEXTURE_ADDRESS_MODE mode;
    const char* expect;  // r, g or 0 (transparent black) per pixel
  } cases[] = {
      {gpu::TEXTURE_ADDRESS_WRAP, "rrggrrggrrgg"},
      {gpu::TEXTURE_ADDRESS_MIRROR, "ggrrrrggggrr"},
      {gpu::TEXTURE_ADDRESS_CLAMP, "rrrrrrggggggg"},
      {gpu::TEXTURE_ADDRESS_BORDER, "0000rrgg0000"},
      {gpu::TEXTURE_ADDRESS_MIRROR_ONCE, "ggrrrrgggggg"},
  };
  for (const Case& k : cases) {
    Target t;
    MakeTarget(W, 1, gpu::FORMAT_R8G8B8A8_UNORM, &t);
    Bind(t.rtv.get(), W, 1);
    Ptr<gpu::SamplerState> s = Sampler(gpu::FILTER_MIN_MAG_MIP_POINT, k.mode);
    const float p[8] = {3.0f, 1.0f, -1.0f, 0.0f, float(W), 1.0f, 0.0f, 0.0f};  // u = x / 12 * 3 - 1
    Pass(ps.get(), p, sizeof(p), srv.get(), s.get());
    const auto px = Pixels(t.tex.get());
    for (uint32_t x = 0; x < W; ++x) {
      const uint32_t v = At(px, W, x, 0);
      // `At` gives a pixel with red in the top byte, the reverse of the texel constants, so green
      // is 0x00FF00FF here and 0xFF00FF00 above. Red reads the same both ways.
      const char got = v == 0xFF0000FFu ? 'r' : v == 0x00FF00FFu ? 'g' : v == 0 ? '0' : '?';
      EXPECT_EQ(got, k.expect[x]) << "mode " << k.mode << " pixel " << x;
    }
  }
}

TEST_F(TextureTest, CubeFacesInDirectionOrder) {
  // Faces +X, -X, +Y, -Y, +Z, -Z, each one solid colour (2 x 2).
  const uint32_t colors[6] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFF00u};
  std::vector<uint32_t> texels;
  // Four copies fill one 2 x 2 face. All six colours differ, so two exchanged faces cannot pass.
  for (uint32_t c : colors) texels.insert(texels.end(), 4, c);
  Ptr<gpu::Texture2D> tex = MakeTexture(2, 2, 1, texels, gpu::RESOURCE_MISC_TEXTURECUBE, 6);
  Ptr<gpu::ShaderResourceView> srv;
  ASSERT_EQ(device->CreateShaderResourceView(tex.get(), nullptr, srv.Put()), S_OK);
  Ptr<gpu::PixelShader> ps = PS("cube_PS");
  Ptr<gpu::SamplerState> s = Sampler(gpu::FILTER_MIN_MAG_MIP_POINT, gpu::TEXTURE_ADDRESS_CLAMP);
  // Only x, y and z are given; the other five floats of each row are zero-initialised.
  const float dirs[6][8] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int f = 0; f < 6; ++f) {
    Target t;
    MakeTarget(1, 1, gpu::FORMAT_R8G8B8A8_UNORM, &t);
    Bind(t.rtv.get(), 1, 1);
    Pass(ps.get(), dirs[f], sizeof(dirs[f]), srv.get(), s.get());
    const auto px = Pixels(t.tex.get());
    const uint32_t c = colors[f];
    // Reverses the byte order to match `At`: 0xFF00FF00 becomes 0x00FF00FF.
    const uint32_t rgba = ((c & 0xFF) << 24) | (((c >> 8) & 0xFF) << 16) | (((c >> 16) & 0xFF) << 8) | (c >> 24);
    EXPECT_EQ(At(px, 1, 0, 0), rgba) << "face " << f;
  }
  // A cube texture seen through a 2D slot reads as unbound (zero), not as garbage.
  Ptr<gpu::PixelShader> flat = PS("texture_PS");
  Target t;
  MakeTarget(1, 1, gpu::FORMAT_R8G8B8A8_UNORM, &t);
  Bind(t.rtv.get(), 1, 1);
  const float p[8] = {1, 1, 0, 0, 1, 1, 0, 0};
  Pass(flat.get(), p, sizeof(p), srv.get(), s.get());
  // Every face has full alpha, so a sample taken from any of them would leave a non-zero low byte.
  EXPECT_EQ(At(Pixels(t.tex.get()), 1, 0, 0), 0u);
}

TEST_F(TextureTest, MipChainLevelsAndGeneratedMips) {
  // 8 x 8 with four levels, each level one colour: a level-of-detail pick reads that level.
  const uint32_t levels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  std::vector<uint32_t> texels;
  for (uint32_t m = 0; m < 4; ++m) texels.insert(texels.end(), size_t(8 >> m) * (8 >> m), levels[m]);
  Ptr<gpu::Texture2D> tex = MakeTexture(8, 8, 4, texels);
  EXPECT_EQ(tex->GetDesc().MipLevels, 4u);
  Ptr<gpu::ShaderResourceView> srv;
  ASSERT_EQ(device->CreateShaderResourceView(tex.get(), nullptr, srv.Put()), S_OK);
  Ptr<gpu::PixelShader> ps = PS("texture_PS");
  Ptr<gpu::SamplerState> s = Sampler(gpu::FILTER_MIN_MAG_MIP_POINT, gpu::TEXTURE_ADDRESS_CLAMP);
  // The level colours in the byte order of `At`: blue, 0xFFFF0000 in the texture, is 0x0000FFFF
  // here.
  const uint32_t expect[4] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu};
  for (int lod = 0; lod < 4; ++lod) {
    Target t;
    MakeTarget(1, 1, gpu::FORMAT_R8G8B8A8_UNORM, &t);
    Bind(t.rtv.get(), 1, 1);
    const float p[8] = {1, 1, 0, 0, 1, 1, float(lod), 0};
    Pass(ps.get(), p, sizeof(p), srv.get(), s.get());
    EXPECT_EQ(At(Pixels(t.tex.get()), 1, 0, 0), expect[lod]) << "lod " << lod;
  }

  // A full chain generated from a black/white checker ends in mid grey.
  gpu::Texture2DDesc d;
  d.Width = d.Height = 4;
  // Zero asks for the whole chain, 4, 2 and 1 texels wide, so three initial-data entries are
  // needed and the description reports 3 afterwards.
  d.MipLevels = 0;
  d.BindFlags = gpu::BIND_SHADER_RESOURCE | gpu::BIND_RENDER_TARGET;
  d.MiscFlags = gpu::RESOURCE_MISC_GENERATE_MIPS;
  std::vector<uint32_t> checker(16);
  // Adding the row number shifts every other row by one, so each 2 x 2 block has two white and two
  // black texels and already averages to one half at the first reduction.
  for (int i = 0; i < 16; ++i) checker[i] = ((i + i / 4) % 2) ? 0xFFFFFFFFu : 0xFF000000u;
  std::vector<gpu::SubresourceData> init(3);
  // The lower levels start at zero, so grey in the last one can only come from GenerateMips.
  std::vector<uint32_t> zeros(16, 0);
  init[0] = {checker.data(), 16, 0};
  init[1] = {zeros.data(), 8, 0};
  init[2] = {zeros.data(), 4, 0};
  Ptr<gpu::Texture2D> gen;
  ASSERT_EQ(device->CreateTexture2D(d, init.data(), gen.Put()), S_OK);
  EXPECT_EQ(gen->GetDesc().MipLevels, 3u);
  Ptr<gpu::ShaderResourceView> genView;
  ASSERT_EQ(device->CreateShaderResourceView(gen.get(), nullptr, genView.Put()), S_OK);
  ctx->GenerateMips(genView.get());
  const auto last = Floats(gen.get(), 2);
  // One half has no exact 8-bit value (127 / 255 is 0.498, 128 / 255 is 0.502), hence the
  // tolerance. Alpha is full in both checker colours and stays 1.
  EXPECT_NEAR(last[0], 0.5f, 0.01f);
  EXPECT_NEAR(last[3], 1.0f, 0.01f);
}

TEST_F(TextureTest, UpdateSubresourceCopyResourceAndStagingMap) {
  Target t;
  MakeTarget(4, 4, gpu::FORMAT_R8G8B8A8_UNORM, &t);
  const float black[4] = {0, 0, 0, 0};
  // Gives the texels outside the box a known value, which the check of texel (0, 0) relies on.
  ctx->ClearRenderTargetView(t.rtv.get(), black);
  const uint32_t block[4] = {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u};
  // Left, top, front, then right, bottom, back, the last three exclusive: columns 1 and 2 of rows
  // 2 and 3. The source pitch of 8 bytes is two texels.
  gpu::Box box{1, 2, 0, 3, 4, 1};
  ctx->UpdateSubresource(t.tex.get(), 0, &box, block, 8, 0);

  // Starting from the target's own description keeps size and format equal, as CopyResource needs;
  // a staging resource takes no bind flags.
  gpu::Texture2DDesc sd = t.tex->GetDesc();
  sd.Usage = gpu::USAGE_STAGING;
  sd.BindFlags = 0;
  sd.CPUAccessFlags = gpu::CPU_ACCESS_READ;
  Ptr<gpu::Texture2D> staging;
  ASSERT_EQ(device->CreateTexture2D(sd, nullptr, staging.Put()), S_OK);
  ctx->CopyResource(staging.get(), t.tex.get());
  gpu::MappedSubresource m;
  ASSERT_EQ(ctx->Map(staging.get(), 0, gpu::MAP_READ, 0, &m), S_OK);
  // The offsets below are built on 16-byte rows, so another pitch ends the test here. `block[0]`
  // lands at (1, 2), byte 36, and `block[3]` at (2, 3), byte 56.
  ASSERT_EQ(m.RowPitch, 16u);
  const auto* rows = static_cast<const uint8_t*>(m.pData);
  uint32_t v;
  std::memcpy(&v, rows + 2 * 16 + 1 * 4, 4);
  EXPECT_EQ(v, block[0]);
  std::memcpy(&v, rows + 3 * 16 + 2 * 4, 4);
  EXPECT_EQ(v, block[3]);
  std::memcpy(&v, rows + 0, 4);
  EXPECT_EQ(v, 0u);
  ctx->Unmap(staging.get(), 0);

  // Buffers: default buffer -> staging buffer.
  const uint32_t words[4] = {1, 2, 3, 4};
  gpu::BufferDesc bd;
  bd.ByteWidth = 16;
  bd.BindFlags = gpu::BIND_VERTEX_BUFFER;
  gpu::SubresourceData init{words};
  Ptr<gpu::Buffer> src, dst;
  ASSERT_EQ(device->CreateBuffer(bd, &init, src.Put()), S_OK);
  const uint32_t patch[2] = {20, 30};
  // For a buffer the box counts bytes along x: 4 up to 12 covers the second and third words, so 1,
  // 2, 3, 4 becomes 1, 20, 30, 4.
  gpu::Box bb{4, 0, 0, 12, 1, 1};
  ctx->UpdateSubresource(src.get(), 0, &bb, patch, 0, 0);
  bd.Usage = gpu::USAGE_STAGING;
  bd.BindFlags = 0;
  bd.CPUAccessFlags = gpu::CPU_ACCESS_READ;
  ASSERT_EQ(device->CreateBuffer(bd, nullptr, dst.Put()), S_OK);
  ctx->CopyResource(dst.get(), src.get());
  ASSERT_EQ(ctx->Map(dst.get(), 0, gpu::MAP_READ, 0, &m), S_OK);
  const auto* out = static_cast<const uint32_t*>(m.pData);
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(out[1], 20u);
  EXPECT_EQ(out[2], 30u);
  EXPECT_EQ(out[3], 4u);
  ctx->Unmap(dst.get(), 0);
}

// Small resources share blocks of memory: many of them, some released and their ranges
// taken again, each keeps its own bytes, and a new one starts from its own data or zeros.
TEST_F(TextureTest, ManySmallResourcesInSharedMemoryKeepTheirOwnBytes) {
  constexpr uint32_t kCount = 300;
  // Names both the owner and the generation of a value: resource 299 in round 2 is 0xFF012B02. A
  // stray write from a neighbour, or old data from round 1, therefore shows up as a mismatch.
  auto texelOf = [](uint32_t i, uint32_t round) { return 0xFF000000u | (i << 8) | round; };
  auto makeBuffer = [&](uint32_t i, uint32_t round, bool staging) {
    gpu::BufferDesc bd;
    bd.ByteWidth = 64;
    bd.BindFlags = staging ? 0u : uint32_t{gpu::BIND_VERTEX_BUFFER};
    bd.Usage = staging ? gpu::USAGE_STAGING : gpu::USAGE_DEFAULT;
    bd.CPUAccessFlags = staging ? uint32_t{gpu::CPU_ACCESS_READ} : 0u;
    const std::vector<uint32_t> words(16, texelOf(i, round));
    gpu::SubresourceData init{words.data()};
    Ptr<gpu::Buffer> b;
    // Staging buffers get no initial data, so `round` has no effect on them and their first
    // contents can be tested for zeros.
    EXPECT_EQ(device->CreateBuffer(bd, staging ? nullptr : &init, b.Put()), S_OK);
    return b;
  };
  std::vector<Ptr<gpu::Texture2D>> textures(kCount);
  std::vector<Ptr<gpu::Buffer>> buffers(kCount);
  for (uint32_t i = 0; i < kCount; ++i) {
    textures[i] = MakeTexture(4, 4, 1, std::vector<uint32_t>(16, texelOf(i, 1)));
    buffers[i] = makeBuffer(i, 1, false);
  }
  // Every other one goes; once the device is done with them, the new ones take their ranges.
  for (uint32_t i = 0; i < kCount; i += 2) {
    textures[i].Reset();
    buffers[i].Reset();
  }
  device->WaitIdle();
  for (uint32_t i = 0; i < kCount; i += 2) {
    textures[i] = MakeTexture(4, 4, 1, std::vector<uint32_t>(16, texelOf(i, 2)));
    buffers[i] = makeBuffer(i, 2, false);
  }
  // Released staging memory comes back as zeros.
  std::vector<Ptr<gpu::Buffer>> staging(kCount);
  for (uint32_t i = 0; i < kCount; ++i) staging[i] = makeBuffer(i, 0, true);
  staging.resize(kCount / 2);
  device->WaitIdle();
  // Growing the vector back only adds empty pointers; the loop after it creates the buffers.
  staging.resize(kCount);
  for (uint32_t i = kCount / 2; i < kCount; ++i) staging[i] = makeBuffer(i, 0, true);
  gpu::MappedSubresource m;
  for (uint32_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(ctx->Map(staging[i].get(), 0, gpu::MAP_READ, 0, &m), S_OK);
    const auto* zeros = static_cast<const uint32_t*>(m.pData);
    EXPECT_EQ(std::count(zeros, zeros + 16, 0u), 16) << "fresh staging buffer " << i;
    ctx->Unmap(staging[i].get(), 0);
    // The copy must follow the zero check, since it overwrites those zeros, and the Unmap, since a
    // mapped resource cannot be a copy destination. All copies are issued before the next loop
    // reads any, so one that strays into another staging buffer is caught too.
    ctx->CopyResource(staging[i].get(), buffers[i].get());
  }
  for (uint32_t i = 0; i < kCount; ++i) {
    // Odd indices still hold their first resource, even ones the replacement.
    const uint32_t round = i % 2 ? 1 : 2;
    const auto px = Pixels(textures[i].get());
    uint32_t texel;
    // The last of the 16 texels, bytes 60 to 63 of the pixel data.
    std::memcpy(&texel, px.data() + 15 * 4, 4);
    ASSERT_EQ(texel, texelOf(i, round)) << "texture " << i;
    ASSERT_EQ(ctx->Map(staging[i].get(), 0, gpu::MAP_READ, 0, &m), S_OK);
    const auto* words = static_cast<const uint32_t*>(m.pData);
    EXPECT_EQ(std::count(words, words + 16, texelOf(i, round)), 16) << "buffer " << i;
    ctx->Unmap(staging[i].get(), 0);
  }
}

}  // namespace
}  // namespace gpu_test
