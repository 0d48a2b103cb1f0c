// Fuzz target: texture image decoding on the CPU, the DDS cube reader included. Each input
// goes through DecodeImage as the texture manager calls it (a "DDS " file to the DDS
// reader, anything else to stb_image). A decoded image must be what the upload trusts
// without checking: a size inside the limits, the subresources of every slice and mip,
// each exactly the tightly packed RGBA8 size of its level, six square faces for a cube.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gfx/sysImageFile.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_image: %s\n", what);
  std::abort();
}

void CheckImage(const sysImage& image) {
  if (image.iWidth == 0 || image.iHeight == 0) Fail("an empty image decoded");
  if (image.iWidth > kMaxImageSide || image.iHeight > kMaxImageSide) Fail("a side beyond the limit decoded");
  if (image.iMipLevels == 0) Fail("an image without levels decoded");
  if (image.iSlices != (image.bCube ? 6u : 1u)) Fail("a slice count that is not 1 or a cube's 6");
  if (image.bCube && image.iWidth != image.iHeight) Fail("a cube with faces that are not square");
  uint32_t fullChain = 1;
  for (uint32_t side = std::max(image.iWidth, image.iHeight); side > 1; side >>= 1) ++fullChain;
  if (image.iMipLevels > fullChain) Fail("more levels than the full chain");
  if (image.subresources.size() != size_t{image.iSlices} * image.iMipLevels) Fail("a subresource is missing");
  for (size_t i = 0; i < image.subresources.size(); ++i) {
    const uint32_t mip = static_cast<uint32_t>(i % image.iMipLevels);
    const size_t expected = size_t{std::max(1u, image.iWidth >> mip)} * std::max(1u, image.iHeight >> mip) * 4;
    if (image.subresources[i].size() != expected) Fail("a level of the wrong size");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  sysImage image;
  if (SUCCEEDED(DecodeImage(bytes, &image))) CheckImage(image);
  return 0;
}
