#pragma once
// Unpacking of the content archive "demo.dat" into the current directory, which
// recreates the content folder. Entries are written only below the extraction root and
// never through a symbolic link; nothing is reported, whatever happens.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "content/sysArchiveEntry.h"
#include "content/sysExtractedContent.h"
#include "content/sysSafeTree.h"

class sysArchive {
public:
  // The archive's file name, opened relative to the current directory.
  static constexpr const char* kArchiveName = "demo.dat";
  // Entries are decompressed and written in chunks of this many bytes.
  static constexpr std::size_t kChunkSize = 16384;

  sysArchive() = default;
  sysArchive(const sysArchive&) = delete;
  sysArchive& operator=(const sysArchive&) = delete;
  ~sysArchive();

  // The program's one call: unpacks "demo.dat" of the current directory into it.
  static void Extract();
  // Unpacks archive into root, entry by entry in archive order; a failing entry is
  // skipped and the next one follows. A missing or damaged archive extracts nothing.
  // What was written is kept for sysRemoveExtractedContent.
  static void Extract(const std::filesystem::path& archive, const std::filesystem::path& root);

  // Opens archive and remembers root as the extraction root. False when the file is
  // missing, is not a ZIP archive or root cannot be opened; Count() is then 0.
  bool Open(const std::filesystem::path& archive, const std::filesystem::path& root);
  // Number of entries of the open archive (0 when none is open).
  uint64_t Count() const { return m_llCount; }
  // Entries below this index may still be located; from the first index at which the
  // directory could not be walked on, no later entry can be reached either.
  uint64_t Reachable() const { return m_llReachable; }
  // Reads the record of entry index (0 … Count() − 1). False when the entry cannot be
  // located or its name does not fit a record.
  bool ReadEntry(uint64_t index, sysArchiveEntry& entry);
  // Writes one entry below the root: a directory entry creates its folders; a file entry
  // creates its folders and the file, then its data, then sets its times. False when the
  // entry could not be written completely (the file keeps what was written; times are
  // then not set). A read-only entry becomes a file without write permission.
  bool ExtractEntry(const sysArchiveEntry& entry);
  // What the entries extracted since Open wrote; the record starts empty again.
  sysExtractedContent TakeWritten();
  // Closes the archive and releases the chunk buffer; harmless when nothing is open.
  void Close();

private:
  bool SeekTo(uint64_t index);
  bool WriteData(const sysArchiveEntry& entry, int fd);

  void* m_pZip = nullptr;  // the reader's handle (unzFile)
  sysFd m_root;
  sysExtractedContent m_written{-1};
  uint64_t m_llCount = 0;
  uint64_t m_llReachable = 0;
  uint64_t m_llCurrent = UINT64_MAX;  // index the reader stands on; UINT64_MAX when unknown
  std::unique_ptr<char[]> m_pBuffer;  // chunk buffer, allocated on first use
};
