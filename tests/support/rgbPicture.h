#pragma once
// A PNG read back as RGB rows, for tests that look at pictures a program wrote.
#include <stb_image.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testsupport {

struct RgbPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // Mean of every channel, 0 ... 255 (0 for an empty picture).
  double Brightness() const {
    double sum = 0.0;
    for (const uint8_t v : rgb) sum += v;
    return rgb.empty() ? 0.0 : sum / static_cast<double>(rgb.size());
  }
};

// The PNG as RGB; an empty picture when it cannot be read.
inline RgbPicture LoadRgbPng(const std::filesystem::path& path) {
  RgbPicture picture;
  int channels = 0;
  if (stbi_uc* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3)) {
    picture.rgb.assign(data, data + static_cast<size_t>(picture.width) * picture.height * 3);
    stbi_image_free(data);
  }
  return picture;
}

}  // namespace testsupport
