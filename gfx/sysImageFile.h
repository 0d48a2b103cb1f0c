#pragma once
// Image files decoded on the CPU for the texture manager: PNG, JPEG, BMP, GIF and TGA
// through stb_image into RGBA8, and uncompressed DDS files (32-bit legacy headers
// with RGBA, BGRA or X variants of those masks, or the DX10 header with R8G8B8A8 /
// B8G8R8A8) with their mip chains and cube faces, also into RGBA8. Every read is bounded
// by the file's size and by the limits below; nothing trusts a count or an offset.
#include <cstdint>
#include <string>
#include <vector>

#include "core/sysResult.h"

// Largest side accepted, and the largest file read.
inline constexpr uint32_t kMaxImageSide = 16384;
inline constexpr uint64_t kMaxImageFileBytes = 256ull * 1024 * 1024;

// RGBA8 pixels in subresource order: slice 0 mips 0…n-1, slice 1 mips 0…n-1, … Each mip is
// tightly packed (width × 4 bytes per row, top row first).
struct sysImage {
  uint32_t iWidth = 0;
  uint32_t iHeight = 0;
  uint32_t iMipLevels = 0;
  uint32_t iSlices = 0;  // 1 for a flat image, 6 for a cube (faces +X, -X, +Y, -Y, +Z, -Z)
  bool bCube = false;
  std::vector<std::vector<uint8_t>> subresources;
};

// Reads a whole file of at most kMaxImageFileBytes. D3D11_ERROR_FILE_NOT_FOUND when it
// cannot be opened or read, E_OUTOFMEMORY when it is larger.
HRESULT ReadImageFile(const std::wstring& strPath, std::vector<uint8_t>* pBytes);

// Decodes file bytes: a "DDS " file with the DDS reader, anything else with stb_image (one
// slice, one mip). E_FAIL when the data does not decode or the format is not supported,
// E_OUTOFMEMORY when a side exceeds kMaxImageSide.
HRESULT DecodeImage(const std::vector<uint8_t>& bytes, sysImage* pImage);

// The DDS reader alone (the bytes start with the "DDS " magic).
HRESULT DecodeDDS(const std::vector<uint8_t>& bytes, sysImage* pImage);
