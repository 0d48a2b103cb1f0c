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

// The formats read through stb_image: PNG, JPEG, BMP and GIF (the platform image loader's
// own) and TGA. stb_image 2.27 also parses PNM, PSD, Radiance HDR and Softimage PIC, and
// its PNM reader reads past its buffer on 16-bit files, so those are refused rather than
// handed to it. The signatures are the ones stb_image itself tests for.
bool StbFormatAccepted(const std::vector<uint8_t>& bytes) {
  auto At = [&](size_t iOffset, const char* szText) {
    const size_t iLength = std::strlen(szText);
    return bytes.size() >= iOffset + iLength && std::memcmp(bytes.data() + iOffset, szText, iLength) == 0;
  };
  if (At(0, "P5") || At(0, "P6") || At(0, "8BPS")) return false;
  if (At(0, "#?RADIANCE\n") || At(0, "#?RGBE\n")) return false;
  if (At(0, "\x53\x80\xF6\x34") && At(88, "PICT")) return false;
  return true;
}

// Two faults of stb_image 2.27 with corrupt Huffman tables, both memory errors, are
// refused before the decoder sees the file: a DHT table announcing more than 256 codes
// (the decoder fills its code-length list before checking it and writes past its
// tables, while reading the header already), and a scan that decodes with a table no
// DHT defined (the decoder's tables are uninitialised memory, and it then indexes them
// with whatever they hold). Markers are looked for wherever the decoder may find one: up
// to the first scan by walking the segments (bytes between segments and fill bytes
// skipped, as the decoder does), after it at every FF C4 and FF DA, since inside
// entropy-coded data a 0xFF is always a marker or stuffed with 0x00. Reads past the end
// count as 0, which is what the decoder gets.
bool JpegTablesSound(const std::vector<uint8_t>& bytes) {
  const size_t iSize = bytes.size();
  auto At = [&](size_t i) -> uint32_t { return i < iSize ? bytes[i] : 0u; };
  bool defined[2][4] = {};  // [DC, AC][table]
  bool bProgressive = false;
  // The DHT segment whose length field starts at i, table by table as the decoder reads it.
  auto DefineTables = [&](size_t i) {
    int64_t iLeft = static_cast<int64_t>(At(i) << 8 | At(i + 1)) - 2;
    i += 2;
    while (iLeft > 0) {
      const uint32_t iClass = At(i) >> 4, iTable = At(i) & 15;
      if (iClass > 1 || iTable > 3) return false;
      uint32_t iCodes = 0;
      for (size_t k = 1; k <= 16; ++k) iCodes += At(i + k);
      if (iCodes > 256) return false;
      defined[iClass][iTable] = true;
      i += 17 + iCodes;
      iLeft -= 17 + static_cast<int64_t>(iCodes);
    }
    return true;
  };
  // The SOS header whose length field starts at i: every table its decoding reads must be
  // defined. Progressive scans read the DC table in a first DC pass (an interleaved scan
  // is always a DC pass) and the AC table in an AC pass; sequential scans read both.
  auto ScanTablesDefined = [&](size_t i) {
    const uint32_t iComponents = At(i + 2);
    if (iComponents < 1 || iComponents > 4) return true;  // the decoder refuses the scan itself
    const size_t iTail = i + 3 + 2 * size_t{iComponents};
    const bool bDcPass = iComponents > 1 || At(iTail) == 0;
    const bool bFirstPass = (At(iTail + 2) >> 4) == 0;
    const bool bUsesDc = !bProgressive || (bDcPass && bFirstPass);
    const bool bUsesAc = !bProgressive || !bDcPass;
    for (uint32_t c = 0; c < iComponents; ++c) {
      const uint32_t iDc = At(i + 4 + 2 * c) >> 4, iAc = At(i + 4 + 2 * c) & 15;
      if (bUsesDc && iDc <= 3 && !defined[0][iDc]) return false;
      if (bUsesAc && iAc <= 3 && !defined[1][iAc]) return false;
    }
    return true;
  };
  size_t i = 0;
  while (i < iSize && bytes[i] == 0xFF) ++i;
  if (i == 0 || i >= iSize || bytes[i] != 0xD8) return true;  // no start-of-image marker: not a JPEG
  ++i;
  while (i < iSize) {
    if (bytes[i] != 0xFF) {
      ++i;
      continue;
    }
    while (i < iSize && bytes[i] == 0xFF) ++i;
    if (i >= iSize) break;
    const uint8_t iMarker = bytes[i++];
    if (iMarker == 0xC4 && !DefineTables(i)) return false;
    if (iMarker == 0xC2) bProgressive = true;
    if (iMarker == 0xDA) {
      if (!ScanTablesDefined(i)) return false;
      break;
    }
    if (iMarker == 0xD9) break;
    const bool bStandalone =
        iMarker == 0x00 || iMarker == 0x01 || iMarker == 0xD8 || (iMarker >= 0xD0 && iMarker <= 0xD7);
    if (!bStandalone) i += At(i) << 8 | At(i + 1);
  }
  for (; i + 1 < iSize; ++i) {
    if (bytes[i] != 0xFF) continue;
    if (bytes[i + 1] == 0xC4 && !DefineTables(i + 2)) return false;
    if (bytes[i + 1] == 0xDA && !ScanTablesDefined(i + 2)) return false;
  }
  return true;
}

// stb_image grows its buffer for an IDAT chunk to the chunk's announced length before
// reading it, so a file of a hundred bytes can make it allocate gigabytes. A chunk that
// runs past the end of the file fails the decode anyway; it is refused here first.
bool PngChunksInsideFile(const std::vector<uint8_t>& bytes) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return true;  // not a PNG
  size_t i = 8;
  while (bytes.size() - i >= 8) {
    const uint64_t iLength = uint64_t{bytes[i]} << 24 | uint64_t{bytes[i + 1]} << 16 | uint64_t{bytes[i + 2]} << 8 |
                             bytes[i + 3];
    if (std::memcmp(&bytes[i + 4], "IEND", 4) == 0) return true;  // the decoder reads no further
    if (iLength + 12 > bytes.size() - i) return false;             // length, type, data and CRC
    i += static_cast<size_t>(iLength) + 12;
  }
  return bytes.size() == i;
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

  if (!StbFormatAccepted(bytes) || !JpegTablesSound(bytes) || !PngChunksInsideFile(bytes)) return E_FAIL;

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
