/*
 * Hands tightly packed RGBA rows to stb and returns false for an empty size, a buffer too short
 * for it, or a failed write.
 */
#include "image_writer.h"

#include <string>

// The writer comes from the stb library that gfx links.
#include <stb/stb_image_write.h>

namespace fx2dtest {

bool WriteImage(const std::filesystem::path& path, int w, int h, const std::vector<uint8_t>& rgba) {
  if (w <= 0 || h <= 0 || rgba.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return false;
  const std::string name = path.string();
  if (path.extension() == ".jpg") {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    // Here i skips each alpha byte while j bounds the loop, so surplus input is never read.
    for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
      rgb[j] = rgba[i];
      rgb[j + 1] = rgba[i + 1];
      rgb[j + 2] = rgba[i + 2];
    }
    return stbi_write_jpg(name.c_str(), w, h, 3, rgb.data(), 95) != 0;
  }
  return stbi_write_png(name.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

}  // namespace fx2dtest
