#pragma once
// Image files of the content folder: PNG and JPEG through stb_image_write, and cube maps
// as uncompressed DDS (legacy 32-bit header with RGBA masks, six faces, full mip chain).
#include <filesystem>
#include <string>

#include "assets/textures/texImage.h"

// Writes image as PNG with 3 or 4 channels; false with a message when it cannot.
bool texWritePng(const std::filesystem::path& path, const texImage& image, int channels, std::string& error);

// Writes image as baseline JPEG at the given quality (1 … 100), alpha dropped.
bool texWriteJpg(const std::filesystem::path& path, const texImage& image, int quality, std::string& error);

// Faces in the DDS order +X, −X, +Y, −Y, +Z, −Z; all square and of one power-of-two size.
// Each face's mips are made by 2×2 averaging down to 1×1.
bool texWriteCubeDds(const std::filesystem::path& path, const texImage* const faces[6], std::string& error);

// A picture half the size (each side at least 1), every pixel the mean of its 2×2 block.
texImage texHalve(const texImage& image);
