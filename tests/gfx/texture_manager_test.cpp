// The texture manager: name sharing, the fixed messages, undecodable files, the built-in
// list and cube maps read from .dds files.
#include <algorithm>
#include <cstring>
#include <functional>

#include "core/sysException.h"
#include "gfx/sysTM.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/support/exceptionMessage.h"

using testsupport::MessageOf;

namespace {

// Pixels for WritePng: w * h texels of four bytes in RGBA order, opaque unless an alpha is given.
std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  std::vector<uint8_t> rgba;
  for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {r, g, b, a});
  return rgba;
}

// Appends the value lowest byte first, as DDS files store their numbers. 0x20534444 therefore
// comes out as the bytes 44 44 53 20, which read "DDS ".
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The three header forms differ in how they describe a texel: by channel masks with alpha, by
// channel masks without alpha, or by a format number in an extra header. CubeDds has to write the
// texel bytes in the matching order.
enum class DdsKind { LegacyBgra, LegacyRgbx, Dx10Rgba };

// An uncompressed cube map of side `side` with face f filled with faceColors[f] (RGBA) on
// each of its `mips` levels, in the header form given; with bChecker every other texel
// is opaque black instead.
std::vector<uint8_t> CubeDds(DdsKind kind, uint32_t side, const uint8_t faceColors[6][4], bool bAllFaces = true,
                             uint32_t mips = 1, bool bChecker = false) {
  std::vector<uint8_t> out;
  Put32(out, 0x20534444);  // "DDS "
  // The header size, which leaves out the four bytes of the signature. The fields below must keep
  // this order and number, since a reader finds them by offset.
  Put32(out, 124);
  Put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x8 | (mips > 1 ? 0x20000 : 0));  // caps, size, format, pitch, mips
  Put32(out, side);
  Put32(out, side);
  // Bytes in one row of the top level: four per texel, so 16 for a side of 4.
  Put32(out, side * 4);
  Put32(out, 0);
  Put32(out, mips);
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  // Size of the pixel format block that starts here. Each branch below adds seven more numbers,
  // which makes 32 bytes whichever form is chosen.
  Put32(out, 32);
  if (kind == DdsKind::Dx10Rgba) {
    Put32(out, 0x4);
    Put32(out, 0x30315844);  // "DX10"
    // The bit count and the four masks stay zero because the format is given in the extra header
    // further down.
    for (int i = 0; i < 5; ++i) Put32(out, 0);
  } else if (kind == DdsKind::LegacyBgra) {
    Put32(out, 0x41);
    Put32(out, 0);
    Put32(out, 32);
    // Masks for red, green, blue and alpha. Red sits in bits 16 to 23 of a little-endian number,
    // so it is the third byte in the file and the texels are written as B, G, R, A.
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
  } else {
    Put32(out, 0x40);
    Put32(out, 0);
    Put32(out, 32);
    Put32(out, 0x000000FF);
    Put32(out, 0x0000FF00);
    Put32(out, 0x00FF0000);
    // A zero alpha mask says that the fourth byte of a texel carries no alpha.
    Put32(out, 0);
  }
  Put32(out, 0x1008);                            // texture, complex
  // 0xFC00 sets all six face bits, 0x0C00 just two of them. The texel data below has six faces
  // either way, so a partial cube differs from a full one in this number alone.
  Put32(out, 0x200 | (bAllFaces ? 0xFC00 : 0x0C00));  // cube map and its faces
  for (int i = 0; i < 3; ++i) Put32(out, 0);
  // The extra header follows the 128 bytes of signature and main header, ahead of the first texel.
  if (kind == DdsKind::Dx10Rgba) {
    Put32(out, 28);   // R8G8B8A8_UNORM
    Put32(out, 3);    // texture 2D
    Put32(out, 0x4);  // cube
    // Counts cubes, not faces: one cube stands for six faces.
    Put32(out, 1);
    Put32(out, 0);
  }
  const uint8_t black[4] = {0, 0, 0, 255};
  // Faces on the outside and levels on the inside: a DDS cube stores the whole chain of one face
  // before the next face begins.
  for (int face = 0; face < 6; ++face) {
    for (uint32_t mip = 0; mip < mips; ++mip) {
      // Halves per level and stops at 1, so a side of 4 gives 4, 2, 1.
      const uint32_t mipSide = std::max(1u, side >> mip);
      for (uint32_t i = 0; i < mipSide * mipSide; ++i) {
        // i % mipSide is the column and i / mipSide the row. Texel (0, 0) has an even sum and
        // keeps the face's colour, (1, 0) is odd and turns black. A level of one texel is
        // therefore never black.
        const uint8_t* c = bChecker && (i % mipSide + i / mipSide) % 2 ? black : faceColors[face];
        if (kind == DdsKind::LegacyBgra) {
          out.insert(out.end(), {c[2], c[1], c[0], c[3]});
        } else if (kind == DdsKind::LegacyRgbx) {
          // The unused byte is 0 on purpose. The cube test expects alpha 255 for this form too, so
          // a loader that passed the byte through as alpha would fail.
          out.insert(out.end(), {c[0], c[1], c[2], 0x00});
        } else {
          out.insert(out.end(), {c[0], c[1], c[2], c[3]});
        }
      }
    }
  }
  return out;
}

// Six different colours made of full or empty channels. Two faces in the wrong order show up, and
// so does an exchange of red and blue, which would turn face 0 into face 2.
const uint8_t kFaces[6][4] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                              {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};

class TextureManagerTest : public GfxFixture {
protected:
  // The base set-up goes first because g_pDevice is handed to the manager here. TearDown runs the
  // other way round and deletes the manager before the base cleans up.
  void SetUp() override {
    GfxFixture::SetUp();
    m_pTM = new sysTM();
    m_pTM->SetDevice(g_pDevice);
  }
  void TearDown() override {
    delete m_pTM;
    GfxFixture::TearDown();
  }
  sysTM* m_pTM = nullptr;
};

TEST_F(TextureManagerTest, SameNameSharesOneViewWithAFullMipChain) {
  WritePng("stripe.png", 8, 4, Solid(8, 4, 200, 100, 50));
  const int first = m_pTM->LoadTexture(L"stripe.png");
  const int second = m_pTM->LoadTexture(L"stripe.png");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  ASSERT_EQ(m_pTM->m_vTextures.size(), 1u);
  // An index past the end or below zero gives null and no exception. Cubes have a list of their
  // own, so index 0 is unknown there although a texture holds it here.
  EXPECT_EQ(m_pTM->GetTexture(1), nullptr);
  EXPECT_EQ(m_pTM->GetTexture(-1), nullptr);
  EXPECT_EQ(m_pTM->GetCubeTexture(0), nullptr);

  gpu::ShaderResourceView* pView = m_pTM->GetTexture(0);
  ASSERT_NE(pView, nullptr);
  auto* pTexture = static_cast<gpu::Texture2D*>(pView->GetResource());
  // The chain runs down to a single texel: 8 x 4, 4 x 2, 2 x 1, 1 x 1.
  ASSERT_EQ(pTexture->GetDesc().MipLevels, 4u);
  std::vector<uint8_t> last;
  // Reads the 1 x 1 level. Averaging one solid colour must return that colour, so an unfilled
  // level would be noticed; the tolerance of 2 leaves room for rounding.
  ASSERT_EQ(g_pContext->ReadbackRGBA8(pTexture, 3, &last), S_OK);
  ASSERT_EQ(last.size(), 4u);
  EXPECT_NEAR(last[0], 200, 2);
  EXPECT_NEAR(last[1], 100, 2);
  EXPECT_NEAR(last[2], 50, 2);
}

TEST_F(TextureManagerTest, BuiltinTexturesLandAtTheirIndices) {
  for (int i = 0; i < 7; ++i) {
    // Copying character by character to a narrow string works for plain ASCII names, which
    // WritePng needs as std::string.
    const std::wstring name = g_szBuiltinTextures[i];
    WritePng(std::string(name.begin(), name.end()), 2, 2, Solid(2, 2, static_cast<uint8_t>(i * 30), 0, 0));
  }
  // Loads by fixed file names, so all seven files have to exist first.
  m_pTM->LoadBuiltinTextures(g_pDevice);
  ASSERT_EQ(m_pTM->m_vExtern.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(m_pTM->m_vExtern[i]->m_strFileName, g_szBuiltinTextures[i]);
    EXPECT_NE(m_pTM->GetExternTexture(i), nullptr);
  }
  EXPECT_EQ(m_pTM->GetExternTexture(7), nullptr);
}

TEST_F(TextureManagerTest, FixedMessages) {
  WritePng("a.png", 1, 1, Solid(1, 1, 1, 2, 3));
  WritePng("b.png", 1, 1, Solid(1, 1, 1, 2, 3));
  WritePng("c.png", 1, 1, Solid(1, 1, 1, 2, 3));
  m_pTM->LoadExternTexture(0, L"a.png");
  m_pTM->LoadExternTexture(1, L"b.png");

  // Two entries exist, so the next position is 2 and index 3 does not match. The check comes after
  // the append, which is why the list has grown to three although the call threw.
  EXPECT_EQ(MessageOf([&] { m_pTM->LoadExternTexture(3, L"c.png"); }),
            L"sysTM.cpp, line:92\nsysTM::LoadExternTexture\nindex texture: 3");
  EXPECT_EQ(m_pTM->m_vExtern.size(), 3u) << "the entry stays appended";
  // With three entries, 3 would now be the right index, so the name alone causes this error: a.png
  // is already in the list.
  EXPECT_EQ(MessageOf([&] { m_pTM->LoadExternTexture(3, L"a.png"); }),
            L"sysTM.cpp, line:71\nsysTM::LoadExternTexture\nsame texture: a.png");
  EXPECT_EQ(MessageOf([&] { m_pTM->LoadExternTexture(3, L""); }),
            L"sysTM.cpp, line:66\nsysTM::LoadExternTexture\nempty filename");
  EXPECT_EQ(MessageOf([&] { m_pTM->LoadTexture(L""); }), L"sysTM.cpp, line:101\nsysTM::LoadTexture\nempty filename");
  EXPECT_EQ(MessageOf([&] { m_pTM->LoadCubeTexture(L""); }),
            L"sysTM.cpp, line:135\nsysTM::LoadCubeTexture\nempty filename");
  // A failed load uses the longer form: the HRESULT's name, its description and then the file
  // name.
  EXPECT_EQ(MessageOf([&] { m_pTM->LoadTexture(L"absent.png"); }),
            L"sysTM.cpp, line:118\nsysTM::LoadTexture\nD3D11_ERROR_FILE_NOT_FOUND\nThe file was not found.\nabsent.png");
}

TEST_F(TextureManagerTest, FilesThatDoNotDecodeFailWithTheirName) {
  // A PNG signature and header start followed by garbage, a truncated cube and a cube
  // with missing faces.
  std::vector<uint8_t> corrupt = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // 64 bytes of filler in place of a valid header body. The file exists and starts like a PNG, so
  // the expected error is the decoder's E_FAIL and not the one for a missing file.
  for (int i = 0; i < 64; ++i) corrupt.push_back(static_cast<uint8_t>(i * 37));
  WriteContent("corrupt.png", corrupt);
  std::vector<uint8_t> truncated = CubeDds(DdsKind::LegacyBgra, 4, kFaces);
  // Five bytes are one texel and a part of another, so the last face is cut short while the header
  // still promises all of it.
  truncated.erase(truncated.end() - 5, truncated.end());
  WriteContent("truncated.dds", truncated);
  WriteContent("partial.dds", CubeDds(DdsKind::LegacyBgra, 4, kFaces, false));

  EXPECT_EQ(MessageOf([&] { m_pTM->LoadTexture(L"corrupt.png"); }),
            L"sysTM.cpp, line:118\nsysTM::LoadTexture\nE_FAIL\nAn undetermined error occurred.\ncorrupt.png");
  EXPECT_EQ(MessageOf([&] { m_pTM->LoadCubeTexture(L"truncated.dds"); }),
            L"sysTM.cpp, line:156\nsysTM::LoadCubeTexture\nE_FAIL\nAn undetermined error occurred.\ntruncated.dds");
  EXPECT_EQ(MessageOf([&] { m_pTM->LoadCubeTexture(L"partial.dds"); }),
            L"sysTM.cpp, line:156\nsysTM::LoadCubeTexture\nE_FAIL\nAn undetermined error occurred.\npartial.dds");
  // These two loaders append nothing when they fail, in contrast to LoadExternTexture with a wrong
  // index.
  EXPECT_TRUE(m_pTM->m_vTextures.empty());
  EXPECT_TRUE(m_pTM->m_vCubes.empty());
}

TEST_F(TextureManagerTest, CubeFacesComeBackInOrder) {
  for (DdsKind kind : {DdsKind::LegacyBgra, DdsKind::LegacyRgbx, DdsKind::Dx10Rgba}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // Each form needs its own file name. The manager shares by name, so a repeated one would
    // return the first cube and the other forms would go unread.
    const std::string name = "sky" + std::to_string(static_cast<int>(kind)) + ".dds";
    WriteContent(name, CubeDds(kind, 4, kFaces));
    const std::wstring wname(name.begin(), name.end());
    const int index = m_pTM->LoadCubeTexture(wname);
    ASSERT_GE(index, 0);
    EXPECT_EQ(m_pTM->LoadCubeTexture(wname), index);
    gpu::ShaderResourceView* pView = m_pTM->GetCubeTexture(index);
    ASSERT_NE(pView, nullptr);
    auto* pTexture = static_cast<gpu::Texture2D*>(pView->GetResource());
    ASSERT_EQ(pTexture->GetDesc().ArraySize, 6u);
    const uint32_t mips = pTexture->GetDesc().MipLevels;
    for (uint32_t face = 0; face < 6; ++face) {
      std::vector<uint8_t> pixels;
      // Subresources are counted level by level within a face, so level 0 of a face is at face *
      // mips. With three levels, face 2 starts at 6.
      ASSERT_EQ(g_pContext->ReadbackRGBA8(pTexture, face * mips, &pixels), S_OK);
      ASSERT_EQ(pixels.size(), 4u * 4u * 4u);
      EXPECT_EQ(pixels[0], kFaces[face][0]) << "face " << face;
      EXPECT_EQ(pixels[1], kFaces[face][1]) << "face " << face;
      EXPECT_EQ(pixels[2], kFaces[face][2]) << "face " << face;
      EXPECT_EQ(pixels[3], 255) << "face " << face;
    }
  }
  EXPECT_EQ(m_pTM->m_vCubes.size(), 3u);

  // Stored mips are kept, face after face.
  WriteContent("mipped.dds", CubeDds(DdsKind::LegacyBgra, 4, kFaces, true, 3));
  const int mipped = m_pTM->LoadCubeTexture(L"mipped.dds");
  // The three cubes from the loop hold indices 0 to 2.
  ASSERT_EQ(mipped, 3);
  auto* pMipped = static_cast<gpu::Texture2D*>(m_pTM->GetCubeTexture(mipped)->GetResource());
  ASSERT_EQ(pMipped->GetDesc().MipLevels, 3u);
  std::vector<uint8_t> smallest;
  // The last level of the last face: 5 * 3 + 2 = 17 of the subresources 0 to 17. It comes out
  // right only if the levels were read face after face.
  ASSERT_EQ(g_pContext->ReadbackRGBA8(pMipped, 5 * 3 + 2, &smallest), S_OK);
  ASSERT_EQ(smallest.size(), 4u);
  EXPECT_EQ(smallest[0], kFaces[5][0]);
  EXPECT_EQ(smallest[1], kFaces[5][1]);
  EXPECT_EQ(smallest[2], kFaces[5][2]);
  EXPECT_EQ(m_pTM->m_vCubes.size(), 4u);
}

// Stored with one level, each face gets its own full chain, each level the average of the
// one above: a black-and-colour checker ends in half the face's colour.
TEST_F(TextureManagerTest, ACubeWithoutMipsGetsItsChainMadeFaceByFace) {
  // The final argument turns on the checker. A solid face would look the same at each level
  // however it was averaged, while a checker changes from level 0 to level 1.
  WriteContent("checker.dds", CubeDds(DdsKind::LegacyBgra, 4, kFaces, true, 1, true));
  ASSERT_EQ(m_pTM->LoadCubeTexture(L"checker.dds"), 0);
  gpu::ShaderResourceView* pView = m_pTM->GetCubeTexture(0);
  ASSERT_NE(pView, nullptr);
  // The texture is an array of six slices; the view is what makes it a cube for shaders.
  EXPECT_EQ(pView->GetDesc().ViewDimension, gpu::SRV_DIMENSION_TEXTURECUBE);
  EXPECT_EQ(pView->GetDesc().MipLevels, 3u);
  auto* pTexture = static_cast<gpu::Texture2D*>(pView->GetResource());
  ASSERT_EQ(pTexture->GetDesc().MipLevels, 3u);
  ASSERT_EQ(pTexture->GetDesc().ArraySize, 6u);
  for (uint32_t face = 0; face < 6; ++face) {
    SCOPED_TRACE("face " + std::to_string(face));
    std::vector<uint8_t> top;
    ASSERT_EQ(g_pContext->ReadbackRGBA8(pTexture, face * 3, &top), S_OK);
    ASSERT_EQ(top.size(), 4u * 4u * 4u);
    EXPECT_EQ(top[0], kFaces[face][0]) << "level 0 keeps the file's texels";
    // Bytes 4 to 6 are the colour of the second texel in the top row. Together with the check
    // above, this shows that the pattern survived the load.
    EXPECT_EQ(top[4] + top[5] + top[6], 0) << "texel (1, 0) is black";
    for (uint32_t mip = 1; mip < 3; ++mip) {
      std::vector<uint8_t> level;
      ASSERT_EQ(g_pContext->ReadbackRGBA8(pTexture, face * 3 + mip, &level), S_OK);
      const size_t side = 4u >> mip;
      ASSERT_EQ(level.size(), side * side * 4);
      for (size_t i = 0; i < level.size(); i += 4) {
        // Each 2 x 2 block has two coloured and two black texels, so a channel of 255 averages to
        // 127.5; the tolerance of 1 accepts 127 or 128. Level 2 averages four equal values and
        // stays there. Alpha remains 255 because the black texels are opaque.
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(level[i + ch], kFaces[face][ch] / 2.0, 1.0) << "level " << mip;
        EXPECT_EQ(level[i + 3], 255);
      }
    }
  }
}

// Files that decode but hold no six faces, a flat picture and a flat DDS: the HRESULT
// form at the cube line, as a failed load, and nothing appended.
TEST_F(TextureManagerTest, AFileThatIsNotACubeFailsAtTheCubeLine) {
  WritePng("flat.png", 2, 2, Solid(2, 2, 9, 9, 9));
  std::vector<uint8_t> flat = CubeDds(DdsKind::LegacyBgra, 4, kFaces);
  // caps2 lies 108 bytes into the header, after the 4-byte signature. Zeroing it removes the cube
  // flag and the face bits together; the rest of the file is unchanged.
  std::fill_n(flat.begin() + 4 + 108, 4, uint8_t{0});  // caps2: no cube map
  WriteContent("flat.dds", flat);
  for (const std::wstring name : {L"flat.png", L"flat.dds"}) {
    EXPECT_EQ(MessageOf([&] { m_pTM->LoadCubeTexture(name); }),
              L"sysTM.cpp, line:156\nsysTM::LoadCubeTexture\nE_INVALIDARG\n"
              L"An invalid parameter was passed to the returning function.\n" + name);
  }
  EXPECT_TRUE(m_pTM->m_vCubes.empty());
  // The same file loads as a plain texture, so the failures above come from the missing faces and
  // not from an unreadable file. Index 0 shows that the texture list was still empty.
  EXPECT_EQ(m_pTM->LoadTexture(L"flat.dds"), 0) << "the flat DDS is a texture all the same";
}

}  // namespace
