// PNG / JPEG files for the tests (picked by extension), from RGBA 8-bit pixels.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace fx2dtest {

// Writes w × h RGBA pixels; ".jpg" writes JPEG (alpha dropped), anything else PNG.
bool WriteImage(const std::filesystem::path& path, int w, int h, const std::vector<uint8_t>& rgba);

}  // namespace fx2dtest
