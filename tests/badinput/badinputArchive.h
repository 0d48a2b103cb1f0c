#pragma once
// Content archives made at test time from the build's content folder, with one file
// left out, replaced or cut short, to see what the whole program makes of them.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace badinput {

// The build's generated content folder (VORTEX_BINARY_DIR/vortex_data); empty when the
// content generator has not filled it (no scenes or no music yet).
std::filesystem::path BuiltContentFolder();

// One change to the content before packing; the bytes are those of the built file.
struct ContentEdit {
  std::string file;  // name inside vortex_data
  // Returns the new bytes; none means the file is left out.
  std::function<std::vector<char>(const std::vector<char>&)> edit;
};

// Writes dir/demo.dat from the built content folder with the edits applied. False with
// the reason in *pWhy.
bool WriteEditedArchive(const std::filesystem::path& dir, const std::vector<ContentEdit>& edits, std::string* pWhy);

// Edits for the tables.
ContentEdit Omit(const std::string& file);
ContentEdit Replace(const std::string& file, std::vector<char> bytes);
ContentEdit Truncate(const std::string& file, double fraction);
// Changes the built bytes in place.
ContentEdit Patch(const std::string& file, std::function<void(std::vector<char>&)> patch);

// The whole file, or empty when it cannot be read.
std::vector<char> ReadBytes(const std::filesystem::path& path);
bool WriteBytes(const std::filesystem::path& path, const std::vector<char>& bytes);

}  // namespace badinput
