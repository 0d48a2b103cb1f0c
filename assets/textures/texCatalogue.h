#pragma once
// Every picture of the content folder by file name: the built-in and overlay textures
// that the demo loads by name, the scenes' maps and the sky cube map.
#include <filesystem>
#include <string>
#include <vector>

// The font of the pictures' lettering.
inline constexpr const char* kTexFontPattern = "Liberation Sans:bold";

// The file names texWriteAll writes, in writing order.
std::vector<std::string> texFileNames();

// Draws every picture and writes it into folder (which must exist). False with a message
// on the first picture that cannot be made.
bool texWriteAll(const std::filesystem::path& folder, std::string& error);
