/*
 * Builds a demo.dat with chosen content files damaged or missing, leaving the build's own content
 * folder untouched. The content is copied to a staging folder, each edit maps a file's old bytes
 * to new ones there, and the result is packed. An edit that returns no bytes deletes its file, a
 * convention the edit factories at the end rely on.
 */
#include "badinputArchive.h"

#include <fstream>
#include <iterator>

#include "content/sysArchiveWriter.h"

namespace badinput {

namespace fs = std::filesystem;

// Three files stand for a complete build; an empty path means at least one was not found.
fs::path BuiltContentFolder() {
  const fs::path dir = fs::path(VORTEX_BINARY_DIR) / "vortex_data";
  std::error_code error;
  const bool complete = fs::exists(dir / "quad_VS.cso", error) && fs::exists(dir / "sun.c4e", error) &&
                        fs::exists(dir / "moontide.mp3", error);
  return complete ? dir : fs::path();
}

// A file that cannot be opened reads as empty.
std::vector<char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const fs::path& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Needs a non-null pWhy, which is written only on failure. Edits run in order, so a second edit of
// a file sees the first one's output, and editing a file already omitted fails.
bool WriteEditedArchive(const fs::path& dir, const std::vector<ContentEdit>& edits, std::string* pWhy) {
  const fs::path built = BuiltContentFolder();
  if (built.empty()) {
    *pWhy = "the content folder of the build is not complete";
    return false;
  }
  const fs::path staging = dir / "staging" / "vortex_data";
  std::error_code error;
  fs::create_directories(staging, error);
  // Without an overwrite option, files already in staging make this fail, so dir must start
  // without them.
  fs::copy(built, staging, fs::copy_options::recursive, error);
  if (error) {
    *pWhy = "cannot copy the content: " + error.message();
    return false;
  }
  for (const ContentEdit& e : edits) {
    const fs::path file = staging / e.file;
    if (!fs::is_regular_file(file)) {
      *pWhy = "no such content file: " + e.file;
      return false;
    }
    const std::vector<char> bytes = e.edit(ReadBytes(file));
    // Removing first is what makes an empty result mean a missing file.
    fs::remove(file, error);
    if (!bytes.empty() && !WriteBytes(file, bytes)) {
      *pWhy = "cannot write " + e.file;
      return false;
    }
  }
  std::string packError;
  const bool packed = sysPackContentFolder(dir / "demo.dat", staging, packError);
  // Staging goes whether or not packing worked.
  fs::remove_all(dir / "staging", error);
  if (!packed) *pWhy = "cannot pack demo.dat: " + packError;
  return packed;
}

ContentEdit Omit(const std::string& file) {
  return {file, [](const std::vector<char>&) { return std::vector<char>(); }};
}

ContentEdit Replace(const std::string& file, std::vector<char> bytes) {
  return {file, [bytes](const std::vector<char>&) { return bytes; }};
}

// Expects a non-empty file and a fraction from 0 to 1. Half of 101 bytes keeps 50; a result of 0
// becomes 1, since no bytes would delete the file.
ContentEdit Truncate(const std::string& file, double fraction) {
  return {file, [fraction](const std::vector<char>& bytes) {
            const size_t keep = static_cast<size_t>(static_cast<double>(bytes.size()) * fraction);
            return std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep ? keep : 1));
          }};
}

// The patch works on a copy and may resize it; emptying it removes the file.
ContentEdit Patch(const std::string& file, std::function<void(std::vector<char>&)> patch) {
  return {file, [patch](const std::vector<char>& bytes) {
            std::vector<char> copy = bytes;
            patch(copy);
            return copy;
          }};
}

}  // namespace badinput
