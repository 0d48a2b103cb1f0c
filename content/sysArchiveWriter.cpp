/*
 * Packs files into a deflated ZIP whose entry metadata is fixed, so time stamps and permissions of
 * the sources do not reach the output. The folder call walks a tree, turns each regular file into
 * a prefixed entry name and sorts the list, then passes it to the archive call. That one streams
 * the files one at a time into a ".partial" file and renames it once the ZIP is finished. Failures
 * travel back as false plus a message.
 */
#include "content/sysArchiveWriter.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <system_error>

#include <minizip/zip.h>
#include <zlib.h>

#include "content/sysContentPath.h"
#include "core/sysString.h"

namespace {

constexpr std::size_t kChunkSize = 16384;
constexpr uLong kArchiveAttribute = 0x20;
// A 32-bit ZIP size field holding 0xFFFFFFFF means the real size is in a ZIP64 field, so a file of
// exactly this size already needs ZIP64.
constexpr uint64_t kZip64Threshold = 0xFFFFFFFFu;

// Appends one file's data as the archive's current entry.
bool PackFile(zipFile zip, const sysArchiveInput& input, std::string& error) {
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(input.source, ec);
  if (ec) {
    error = "cannot read " + input.source.string() + ": " + ec.message();
    return false;
  }
  std::ifstream in(input.source, std::ios::binary);
  if (!in) {
    error = "cannot open " + input.source.string();
    return false;
  }
  zip_fileinfo info{};
  info.dosDate = kPackedDosTime;
  info.external_fa = kArchiveAttribute;
  // The ZIP64 choice is made from the size read above because the entry's header goes out before
  // its data. Negative window bits give raw deflate without a zlib header, as ZIP entries require.
  if (zipOpenNewFileInZip3_64(zip, input.entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_BEST_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                              nullptr, 0, size >= kZip64Threshold ? 1 : 0) != ZIP_OK) {
    error = "cannot add entry " + input.entryName;
    return false;
  }
  auto buffer = std::make_unique<char[]>(kChunkSize);
  bool ok = true;
  // The last read usually comes up short and sets the fail bit, yet its bytes still count: 20000
  // bytes arrive as 16384 and then 3616.
  while (ok && in) {
    in.read(buffer.get(), kChunkSize);
    const auto got = static_cast<unsigned>(in.gcount());
    if (got > 0 && zipWriteInFileInZip(zip, buffer.get(), got) != ZIP_OK) ok = false;
  }
  // Leaving the loop without end of file means a read error, which would otherwise pass as a
  // shorter file.
  if (!in.eof()) ok = false;
  if (zipCloseFileInZip(zip) != ZIP_OK) ok = false;
  if (!ok) error = "cannot pack " + input.source.string() + " as " + input.entryName;
  return ok;
}

}  // namespace

bool sysWriteArchive(const std::filesystem::path& archive, const std::vector<sysArchiveInput>& files,
                     std::string& error) {
  std::filesystem::path partial = archive;
  partial += ".partial";
  zipFile zip = zipOpen64(partial.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    error = "cannot create " + partial.string();
    return false;
  }
  bool ok = true;
  for (const sysArchiveInput& input : files) {
    if (!PackFile(zip, input, error)) {
      ok = false;
      break;
    }
  }
  // Closing comes first in the condition so that it also runs after a failed entry; the message of
  // that earlier failure is kept.
  if (zipClose(zip, nullptr) != ZIP_OK && ok) {
    error = "cannot finish " + partial.string();
    ok = false;
  }
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(partial, archive, ec);
    if (ec) {
      error = "cannot rename " + partial.string() + " to " + archive.string() + ": " + ec.message();
      ok = false;
    }
  }
  if (!ok) std::filesystem::remove(partial, ec);
  return ok;
}

bool sysPackContentFolder(const std::filesystem::path& archive, const std::filesystem::path& folder,
                          std::string& error) {
  const std::string prefix = sysWideToUtf8(sysContentPath());
  std::vector<sysArchiveInput> files;
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // The status of the link itself, not of its target, so a link reaches the error below.
    const std::filesystem::file_status status = it->symlink_status(ec);
    if (ec) break;
    if (std::filesystem::is_directory(status)) continue;
    if (!std::filesystem::is_regular_file(status)) {
      error = "not a regular file: " + it->path().string();
      return false;
    }
    files.push_back({prefix + it->path().lexically_relative(folder).generic_string(), it->path()});
  }
  if (ec) {
    error = "cannot list " + folder.string() + ": " + ec.message();
    return false;
  }
  // Directory iteration has no specified order; without the sort the archive bytes could differ
  // between machines.
  std::sort(files.begin(), files.end(),
            [](const sysArchiveInput& a, const sysArchiveInput& b) { return a.entryName < b.entryName; });
  return sysWriteArchive(archive, files, error);
}
