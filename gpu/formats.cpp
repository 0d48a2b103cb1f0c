/*
 * A stateless switch from format to size and channel facts, which vertex layout code uses for
 * offsets and type checks.
 */
#include "gpu/formats.h"

namespace gpu {

FormatInfo GetFormatInfo(FORMAT format) {
  switch (format) {
    case FORMAT_R32G32B32A32_FLOAT: return {16, 4, false, true, false};
    case FORMAT_R32G32B32A32_UINT: return {16, 4, false, false, true};
    case FORMAT_R32G32B32_FLOAT: return {12, 3, false, true, false};
    case FORMAT_R16G16B16A16_FLOAT: return {8, 4, false, true, false};
    case FORMAT_R32G32_FLOAT: return {8, 2, false, true, false};
    case FORMAT_R8G8B8A8_UNORM: return {4, 4, false, false, false};
    case FORMAT_B8G8R8A8_UNORM: return {4, 4, false, false, false};
    case FORMAT_R32_FLOAT: return {4, 1, false, true, false};
    case FORMAT_R32_UINT: return {4, 1, false, false, true};
    case FORMAT_R16_UINT: return {2, 1, false, false, true};
    // Depth and stencil count as two components; neither isFloat nor isInteger is set.
    case FORMAT_D24_UNORM_S8_UINT: return {4, 2, true, false, false};
    case FORMAT_UNKNOWN: break;
  }
  // FORMAT_UNKNOWN and values outside the enum both end here.
  return {};
}

}  // namespace gpu
