#include "gfx/sysImageFile.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "core/sysString.h"

namespace {

constexpr uint32_t kDdsMagic = 0x20534444;  // "DDS "
constexpr uint32_t kFourCcDx10 = 0x30315844;  // "DX10"
constexpr size_t kHeaderSize = 124;
constexpr size_t kDx10HeaderSize = 20;
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kPfAlphaPixels = 0x1;
constexpr uint32_t kPfFourCc = 0x4;
constexpr uint32_t kPfRgb = 0x40;
constexpr uint32_t kCaps2Cubemap = 0x200;
constexpr uint32_t kCaps2AllFaces = 0xFC00;
constexpr uint32_t kDx10MiscCube = 0x4;
constexpr uint32_t kDx10DimTexture2D = 3;
constexpr uint32_t kFormatR8G8B8A8 = 28;
constexpr uint32_t kFormatB8G8R8A8 = 87;

uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

enum class Layout { RGBA, BGRA, RGBX, BGRX };

uint32_t FullMipCount(uint32_t iWidth, uint32_t iHeight) {
  uint32_t iLevels = 1;
  for (uint32_t iSide = std::max(iWidth, iHeight); iSide > 1; iSide >>= 1) ++iLevels;
  return iLevels;
}

}  // namespace

HRESULT ReadImageFile(const std::wstring& strPath, std::vector<uint8_t>* pBytes) {
  std::ifstream file(sysWideToUtf8(strPath), std::ios::binary);
  if (!file) return D3D11_ERROR_FILE_NOT_FOUND;
  file.seekg(0, std::ios::end);
  const std::streamoff iLength = file.tellg();
  if (iLength < 0) return D3D11_ERROR_FILE_NOT_FOUND;
  if (static_cast<uint64_t>(iLength) > kMaxImageFileBytes) return E_OUTOFMEMORY;
  file.seekg(0, std::ios::beg);
  pBytes->resize(static_cast<size_t>(iLength));
  if (iLength > 0 && !file.read(reinterpret_cast<char*>(pBytes->data()), iLength)) {
    return D3D11_ERROR_FILE_NOT_FOUND;
  }
  return S_OK;
}

HRESULT DecodeImage(const std::vector<uint8_t>& bytes, sysImage* pImage) {
  if (bytes.size() >= 4 && ReadU32(bytes.data()) == kDdsMagic) return DecodeDDS(bytes, pImage);
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return E_FAIL;

  const int iLength = static_cast<int>(bytes.size());
  int iWidth = 0, iHeight = 0, iChannels = 0;
  // The header first: a corrupt or hostile size is refused before any pixel memory exists.
  if (!stbi_info_from_memory(bytes.data(), iLength, &iWidth, &iHeight, &iChannels)) return E_FAIL;
  if (iWidth <= 0 || iHeight <= 0) return E_FAIL;
  if (static_cast<uint32_t>(iWidth) > kMaxImageSide || static_cast<uint32_t>(iHeight) > kMaxImageSide) {
    return E_OUTOFMEMORY;
  }
  stbi_uc* pPixels = stbi_load_from_memory(bytes.data(), iLength, &iWidth, &iHeight, &iChannels, 4);
  if (!pPixels) return E_FAIL;
  const size_t iBytes = static_cast<size_t>(iWidth) * static_cast<size_t>(iHeight) * 4;
  pImage->iWidth = static_cast<uint32_t>(iWidth);
  pImage->iHeight = static_cast<uint32_t>(iHeight);
  pImage->iMipLevels = 1;
  pImage->iSlices = 1;
  pImage->bCube = false;
  pImage->subresources.assign(1, std::vector<uint8_t>(pPixels, pPixels + iBytes));
  stbi_image_free(pPixels);
  return S_OK;
}

HRESULT DecodeDDS(const std::vector<uint8_t>& bytes, sysImage* pImage) {
  if (bytes.size() < 4 + kHeaderSize || ReadU32(bytes.data()) != kDdsMagic) return E_FAIL;
  const uint8_t* pHeader = bytes.data() + 4;
  if (ReadU32(pHeader) != kHeaderSize) return E_FAIL;
  const uint32_t iFlags = ReadU32(pHeader + 4);
  const uint32_t iHeight = ReadU32(pHeader + 8);
  const uint32_t iWidth = ReadU32(pHeader + 12);
  const uint32_t iFileMips = ReadU32(pHeader + 24);
  const uint32_t iPfSize = ReadU32(pHeader + 72);
  const uint32_t iPfFlags = ReadU32(pHeader + 76);
  const uint32_t iFourCc = ReadU32(pHeader + 80);
  const uint32_t iBitCount = ReadU32(pHeader + 84);
  const uint32_t masks[4] = {ReadU32(pHeader + 88), ReadU32(pHeader + 92), ReadU32(pHeader + 96),
                             ReadU32(pHeader + 100)};
  const uint32_t iCaps2 = ReadU32(pHeader + 108);
  if (iPfSize != 32) return E_FAIL;
  if (iWidth == 0 || iHeight == 0) return E_FAIL;
  if (iWidth > kMaxImageSide || iHeight > kMaxImageSide) return E_OUTOFMEMORY;

  size_t iOffset = 4 + kHeaderSize;
  Layout layout;
  bool bCube = (iCaps2 & kCaps2Cubemap) != 0;
  if (bCube && (iCaps2 & kCaps2AllFaces) != kCaps2AllFaces) return E_FAIL;  // partial cubes are not read

  if ((iPfFlags & kPfFourCc) && iFourCc == kFourCcDx10) {
    if (bytes.size() < iOffset + kDx10HeaderSize) return E_FAIL;
    const uint8_t* pDx10 = bytes.data() + iOffset;
    const uint32_t iFormat = ReadU32(pDx10);
    const uint32_t iDimension = ReadU32(pDx10 + 4);
    const uint32_t iMisc = ReadU32(pDx10 + 8);
    const uint32_t iArraySize = ReadU32(pDx10 + 12);
    iOffset += kDx10HeaderSize;
    if (iDimension != kDx10DimTexture2D || iArraySize != 1) return E_FAIL;
    if (iFormat == kFormatR8G8B8A8) {
      layout = Layout::RGBA;
    } else if (iFormat == kFormatB8G8R8A8) {
      layout = Layout::BGRA;
    } else {
      return E_FAIL;
    }
    bCube = bCube || (iMisc & kDx10MiscCube) != 0;
  } else if ((iPfFlags & kPfRgb) && iBitCount == 32) {
    const bool bAlpha = (iPfFlags & kPfAlphaPixels) != 0 && masks[3] == 0xFF000000u;
    if (masks[0] == 0x000000FFu && masks[1] == 0x0000FF00u && masks[2] == 0x00FF0000u) {
      layout = bAlpha ? Layout::RGBA : Layout::RGBX;
    } else if (masks[0] == 0x00FF0000u && masks[1] == 0x0000FF00u && masks[2] == 0x000000FFu) {
      layout = bAlpha ? Layout::BGRA : Layout::BGRX;
    } else {
      return E_FAIL;
    }
  } else {
    return E_FAIL;  // compressed and other formats are not read
  }
  if (bCube && iWidth != iHeight) return E_FAIL;

  uint32_t iMips = (iFlags & kFlagMipCount) && iFileMips != 0 ? iFileMips : 1;
  if (iMips > FullMipCount(iWidth, iHeight)) return E_FAIL;
  const uint32_t iSlices = bCube ? 6 : 1;

  // The size the header promises, checked against the file before anything is copied.
  uint64_t iNeeded = 0;
  for (uint32_t iMip = 0; iMip < iMips; ++iMip) {
    iNeeded += uint64_t{std::max(1u, iWidth >> iMip)} * std::max(1u, iHeight >> iMip) * 4;
  }
  iNeeded *= iSlices;
  if (iNeeded > bytes.size() - iOffset) return E_FAIL;

  pImage->iWidth = iWidth;
  pImage->iHeight = iHeight;
  pImage->iMipLevels = iMips;
  pImage->iSlices = iSlices;
  pImage->bCube = bCube;
  pImage->subresources.clear();
  pImage->subresources.reserve(size_t{iMips} * iSlices);
  for (uint32_t iSlice = 0; iSlice < iSlices; ++iSlice) {
    for (uint32_t iMip = 0; iMip < iMips; ++iMip) {
      const size_t iTexels = size_t{std::max(1u, iWidth >> iMip)} * std::max(1u, iHeight >> iMip);
      std::vector<uint8_t> pixels(bytes.begin() + static_cast<std::ptrdiff_t>(iOffset),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(iOffset + iTexels * 4));
      iOffset += iTexels * 4;
      for (size_t i = 0; i < iTexels; ++i) {
        uint8_t* p = &pixels[i * 4];
        if (layout == Layout::BGRA || layout == Layout::BGRX) std::swap(p[0], p[2]);
        if (layout == Layout::RGBX || layout == Layout::BGRX) p[3] = 0xFF;
      }
      pImage->subresources.push_back(std::move(pixels));
    }
  }
  return S_OK;
}
