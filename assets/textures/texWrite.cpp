/*
 * Encodes pictures in memory first and then puts the finished bytes on disk in one go. PNG and
 * JPEG pass through stb_image_write, whose callback gathers the output in a vector, while the cube
 * map is assembled by hand from a header and repeatedly halved faces. All three writers end in the
 * same save step, so a failed encode or a rejected set of faces leaves the target path untouched.
 * Failure is reported as false plus a message; on success the message string is not changed.
 */
#include "assets/textures/texWrite.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

// The generator's own copy of the writer, kept private to this file so it can never
// clash with another library's.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// The library may call this many times for one picture, so it appends. `context` is the address of
// the vector that the writer handed over.
void WriteFileBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(context);
  const auto* p = static_cast<const uint8_t*>(data);
  bytes->insert(bytes->end(), p, p + size);
}

bool SaveBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the test has to come after it to catch a full disk.
  // A failed open also ends up there, since the stream's failure state persists.
  out.close();
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

// Low byte first, as DDS wants, whatever the machine's own order: 124 becomes 7C 00 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

bool texWritePng(const std::filesystem::path& path, const texImage& image, int channels, std::string& error) {
  const std::vector<uint8_t> pixels = image.ToBytes(channels);
  std::vector<uint8_t> file;
  // The last argument is the row stride for rows without padding: 512 pixels of 4 channels take
  // 2048 bytes. The encoder returns 0 on failure.
  if (stbi_write_png_to_func(WriteFileBytes, &file, image.Width(), image.Height(), channels, pixels.data(),
                             image.Width() * channels) == 0) {
    error = "cannot encode " + path.string();
    return false;
  }
  return SaveBytes(path, file, error);
}

bool texWriteJpg(const std::filesystem::path& path, const texImage& image, int quality, std::string& error) {
  const std::vector<uint8_t> pixels = image.ToBytes(3);
  std::vector<uint8_t> file;
  if (stbi_write_jpg_to_func(WriteFileBytes, &file, image.Width(), image.Height(), 3, pixels.data(), quality) ==
      0) {
    error = "cannot encode " + path.string();
    return false;
  }
  return SaveBytes(path, file, error);
}

texImage texHalve(const texImage& image) {
  // An odd side rounds down: width 5 gives 2, and the fifth column is not read.
  const int w = std::max(1, image.Width() / 2), h = std::max(1, image.Height() / 2);
  texImage out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      texColour sum{0.0f, 0.0f, 0.0f, 0.0f};
      int n = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          // The clamp matters when a side is 1: the second sample then falls back on the first, so
          // the mean is still taken over four values.
          const int sx = std::min(image.Width() - 1, 2 * x + dx), sy = std::min(image.Height() - 1, 2 * y + dy);
          const texColour& c = image.At(sx, sy);
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
          sum.a += c.a;
          ++n;
        }
      const float f = 1.0f / static_cast<float>(n);
      out.At(x, y) = {sum.r * f, sum.g * f, sum.b * f, sum.a * f};
    }
  return out;
}

bool texWriteCubeDds(const std::filesystem::path& path, const texImage* const faces[6], std::string& error) {
  // The first face sets the size for the others. All six pointers must be valid.
  const int size = faces[0]->Width();
  for (int f = 0; f < 6; ++f)
    if (faces[f]->Width() != size || faces[f]->Height() != size) {
      error = "cube faces differ in size: " + path.string();
      return false;
    }
  // A power of two has a single bit set: 256 & 255 is 0, while 96 & 95 is 64. Zero would pass the
  // bit test, hence the separate check.
  if (size <= 0 || (size & (size - 1)) != 0) {
    error = "cube face size is not a power of two: " + path.string();
    return false;
  }
  // Counts the levels down to 1×1: size 256 gives 9.
  uint32_t mips = 1;
  while ((size >> (mips - 1)) > 1) ++mips;

  constexpr uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormat = 0x1000,
                     kMipCount = 0x20000;
  constexpr uint32_t kRgb = 0x40, kAlphaPixels = 0x1;
  constexpr uint32_t kComplex = 0x8, kTexture = 0x1000, kMipmap = 0x400000;
  constexpr uint32_t kCubemapAllFaces = 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000;

  std::vector<uint8_t> out;
  out.insert(out.end(), {'D', 'D', 'S', ' '});
  Put32(out, 124);
  Put32(out, kCaps | kHeight | kWidth | kPitch | kPixelFormat | kMipCount);
  Put32(out, static_cast<uint32_t>(size));
  Put32(out, static_cast<uint32_t>(size));
  Put32(out, static_cast<uint32_t>(size) * 4);  // pitch of the top level
  Put32(out, 0);                                // depth
  Put32(out, mips);
  for (int i = 0; i < 11; ++i) Put32(out, 0);  // reserved
  Put32(out, 32);                               // pixel format size
  Put32(out, kRgb | kAlphaPixels);
  Put32(out, 0);  // no four-character code
  Put32(out, 32);
  // Red sits in the lowest byte, so with Put32's byte order the masks describe pixels stored as R,
  // G, B, A.
  Put32(out, 0x000000FFu);
  Put32(out, 0x0000FF00u);
  Put32(out, 0x00FF0000u);
  Put32(out, 0xFF000000u);
  Put32(out, kComplex | kTexture | kMipmap);
  Put32(out, kCubemapAllFaces);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);  // reserved

  // DDS keeps a face's whole chain together, largest level first, before the next face begins.
  for (int f = 0; f < 6; ++f) {
    texImage level = *faces[f];
    for (uint32_t m = 0; m < mips; ++m) {
      const std::vector<uint8_t> pixels = level.ToBytes(4);
      out.insert(out.end(), pixels.begin(), pixels.end());
      // Halves the float picture, not the rounded bytes, so rounding errors do not build up from
      // level to level.
      if (m + 1 < mips) level = texHalve(level);
    }
  }
  return SaveBytes(path, out, error);
}
