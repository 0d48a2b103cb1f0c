#pragma once
// Pixel and vertex formats, named as DXGI names them. Only the formats the demo uses
// are listed; every other value is rejected with E_INVALIDARG at creation.
#include <cstdint>

namespace gpu {

enum FORMAT : uint32_t {
  FORMAT_UNKNOWN = 0,
  FORMAT_R32G32B32A32_FLOAT = 2,
  FORMAT_R32G32B32A32_UINT = 3,
  FORMAT_R32G32B32_FLOAT = 6,
  FORMAT_R16G16B16A16_FLOAT = 10,
  FORMAT_R32G32_FLOAT = 16,
  FORMAT_R8G8B8A8_UNORM = 28,
  FORMAT_R32_FLOAT = 41,
  FORMAT_R32_UINT = 42,
  FORMAT_D24_UNORM_S8_UINT = 45,
  FORMAT_R16_UINT = 57,
  FORMAT_B8G8R8A8_UNORM = 87,
};

// Facts about a format: bytes per pixel or vertex element, channel count, kind.
struct FormatInfo {
  uint32_t bytes = 0;       // 0 for FORMAT_UNKNOWN and unlisted values
  uint32_t components = 0;  // channels (vertex formats: vector width)
  bool isDepth = false;
  bool isFloat = false;     // float channels (16 or 32 bit)
  bool isInteger = false;   // unsigned integer channels
};

// Facts of `format`; a value-initialised FormatInfo (bytes == 0) for an unknown one.
FormatInfo GetFormatInfo(FORMAT format);

}  // namespace gpu
