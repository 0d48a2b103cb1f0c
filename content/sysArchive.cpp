#include "content/sysArchive.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <minizip/unzip.h>

#include "content/sysEntryName.h"
#include "core/sysString.h"

namespace {

constexpr uint32_t kEncryptedFlag = 0x0001;

unzFile Zip(void* handle) { return static_cast<unzFile>(handle); }

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

timespec ToTimespec(int64_t seconds) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  return ts;
}

}  // namespace

sysArchive::~sysArchive() { Close(); }

void sysArchive::Extract() {
  std::error_code ec;
  std::filesystem::path root = std::filesystem::current_path(ec);
  if (ec) root = ".";
  Extract(kArchiveName, root);
}

void sysArchive::Extract(const std::filesystem::path& archive, const std::filesystem::path& root) {
  sysArchive reader;
  reader.Open(archive, root);
  // A damaged directory may announce far more entries than it holds; once it cannot be
  // walked on, every further entry would fail the same way, so the loop ends there.
  for (uint64_t i = 0; i < reader.Count() && i < reader.Reachable(); ++i) {
    sysArchiveEntry entry;
    if (reader.ReadEntry(i, entry)) reader.ExtractEntry(entry);
  }
  sysKeepExtractedContent(reader.TakeWritten());
  reader.Close();
}

bool sysArchive::Open(const std::filesystem::path& archive, const std::filesystem::path& root) {
  Close();
  // The root is held open as a folder, not as a path text: a later change of the current
  // directory, or a link swapped in for one of the root's parents, cannot move it.
  m_root = sysOpenRoot(root.string());
  if (!m_root.Valid()) return false;
  unzFile zip = unzOpen64(archive.c_str());
  if (zip == nullptr) {
    m_root.Close();
    return false;
  }
  unz_global_info64 info{};
  if (unzGetGlobalInfo64(zip, &info) != UNZ_OK) {
    unzClose(zip);
    m_root.Close();
    return false;
  }
  m_pZip = zip;
  m_written = sysExtractedContent(m_root.Get());
  m_llCount = info.number_entry;
  m_llReachable = m_llCount;
  m_llCurrent = UINT64_MAX;
  return true;
}

void sysArchive::Close() {
  if (m_pZip != nullptr) {
    unzClose(Zip(m_pZip));
    m_pZip = nullptr;
  }
  m_root.Close();
  m_written = sysExtractedContent(-1);
  m_llCount = 0;
  m_llReachable = 0;
  m_llCurrent = UINT64_MAX;
  m_pBuffer.reset();
}

bool sysArchive::SeekTo(uint64_t index) {
  if (m_pZip == nullptr || index >= m_llReachable) return false;
  if (m_llCurrent == index) return true;
  unzFile zip = Zip(m_pZip);
  // Entries are visited in order, so this is one step forward; any other move walks
  // from the first entry, because the directory can only be read front to back.
  uint64_t at = m_llCurrent;
  if (at == UINT64_MAX || at > index) {
    m_llCurrent = UINT64_MAX;
    if (unzGoToFirstFile(zip) != UNZ_OK) {
      m_llReachable = 0;
      return false;
    }
    at = 0;
  }
  while (at < index) {
    if (unzGoToNextFile(zip) != UNZ_OK) {
      m_llCurrent = UINT64_MAX;
      m_llReachable = at + 1;
      return false;
    }
    ++at;
  }
  m_llCurrent = index;
  return true;
}

bool sysArchive::ReadEntry(uint64_t index, sysArchiveEntry& entry) {
  if (!SeekTo(index)) return false;
  unzFile zip = Zip(m_pZip);
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return false;
  }
  // Both lengths are 16-bit fields of the directory, so these buffers stay small.
  std::string name(info.size_filename, '\0');
  std::vector<unsigned char> extra(info.size_file_extra);
  if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()),
                              extra.data(), static_cast<uLong>(extra.size()), nullptr,
                              0) != UNZ_OK) {
    return false;
  }
  std::optional<std::wstring> recordName = sysEntryRecordName(name);
  if (!recordName) return false;

  entry = sysArchiveEntry{};
  entry.index = index;
  entry.name = std::move(*recordName);
  entry.attributes = sysEntryAttributes(static_cast<uint32_t>(info.version),
                                        static_cast<uint32_t>(info.external_fa));
  const int64_t dosTime = sysDosTimeToUnix(static_cast<uint32_t>(info.dosDate));
  entry.creationTime = entry.lastAccessTime = entry.lastWriteTime = dosTime;
  entry.compressedSize = info.compressed_size;
  entry.uncompressedSize = info.uncompressed_size;
  entry.encrypted = (info.flag & kEncryptedFlag) != 0;
  sysApplyTimestampField(extra.data(), extra.size(), entry);

  // The local header's copy of the timestamp field carries every time its flags
  // announce; the directory's copy only the last write.
  if (!(entry.attributes & kEntryDirectory) && unzOpenCurrentFile(zip) == UNZ_OK) {
    const int localSize = unzGetLocalExtrafield(zip, nullptr, 0);
    if (localSize > 0) {
      std::vector<unsigned char> local(static_cast<std::size_t>(localSize));
      const int got = unzGetLocalExtrafield(zip, local.data(), static_cast<unsigned>(localSize));
      if (got > 0) sysApplyTimestampField(local.data(), static_cast<std::size_t>(got), entry);
    }
    unzCloseCurrentFile(zip);
  }
  return true;
}

sysExtractedContent sysArchive::TakeWritten() {
  sysExtractedContent written = std::move(m_written);
  m_written = sysExtractedContent(m_root.Valid() ? m_root.Get() : -1);
  return written;
}

bool sysArchive::ExtractEntry(const sysArchiveEntry& entry) {
  if (!m_root.Valid()) return false;
  if (entry.attributes & kEntryDirectory) {
    const std::vector<std::string> components = sysSplitEntryName(entry.name);
    if (!sysOpenFolders(m_root.Get(), components).Valid()) return false;
    m_written.AddFolders(components);
    return true;
  }

  const std::size_t split = entry.name.find_last_of(L"\\/");
  const std::wstring_view whole(entry.name);
  const std::wstring_view folderPart =
      split == std::wstring::npos ? std::wstring_view{} : whole.substr(0, split + 1);
  const std::wstring_view filePart =
      split == std::wstring::npos ? whole : whole.substr(split + 1);

  const std::vector<std::string> folderComponents = sysSplitEntryName(folderPart);
  sysFd folder = sysOpenFolders(m_root.Get(), folderComponents);
  if (!folder.Valid()) return false;
  m_written.AddFolders(folderComponents);
  const std::string fileName = sysWideToUtf8(filePart);
  sysFd file = sysCreateFile(folder.Get(), fileName);
  if (!file.Valid()) return false;

  const bool complete = WriteData(entry, file.Get());
  if (complete) {
    // Creation time has no settable counterpart on Linux; access and write times do.
    const timespec times[2] = {ToTimespec(entry.lastAccessTime), ToTimespec(entry.lastWriteTime)};
    ::futimens(file.Get(), times);
  }
  if (entry.attributes & kEntryReadOnly) {
    struct stat st{};
    if (::fstat(file.Get(), &st) == 0) ::fchmod(file.Get(), st.st_mode & 07555);
  }
  // Recorded as it now stands, times set, so that removal can tell it from a later file.
  struct stat written{};
  if (::fstat(file.Get(), &written) == 0) m_written.AddFile(folderComponents, fileName, written);
  const bool closed = file.Close();
  return complete && closed;
}

bool sysArchive::WriteData(const sysArchiveEntry& entry, int fd) {
  if (entry.encrypted || !SeekTo(entry.index)) return false;
  unzFile zip = Zip(m_pZip);
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  if (!m_pBuffer) m_pBuffer = std::make_unique<char[]>(kChunkSize);
  bool ok = true;
  for (;;) {
    const int got = unzReadCurrentFile(zip, m_pBuffer.get(), static_cast<unsigned>(kChunkSize));
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    if (!WriteAll(fd, m_pBuffer.get(), static_cast<std::size_t>(got))) {
      ok = false;
      break;
    }
  }
  // A checksum mismatch is only known once all data is read; the data is then damaged.
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  return ok;
}
