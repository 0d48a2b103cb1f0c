#pragma once
// The record of one archive entry that the reader hands to the extraction, and the rules
// that derive its attributes and times from what the archive stores.
#include <cstddef>
#include <cstdint>
#include <string>

// Attribute bits of an entry record (the values are those of the DOS attribute byte).
inline constexpr uint32_t kEntryReadOnly = 0x01;
inline constexpr uint32_t kEntryHidden = 0x02;
inline constexpr uint32_t kEntrySystem = 0x04;
inline constexpr uint32_t kEntryDirectory = 0x10;
inline constexpr uint32_t kEntryArchive = 0x20;

// One entry: index in archive order, sanitised wide name, attributes, times in Unix
// seconds (UTC) and sizes. Only read-only and directory change what extraction does on
// this platform; hidden, system and archive have no meaning for a Linux file.
struct sysArchiveEntry {
  uint64_t index = 0;
  std::wstring name;
  uint32_t attributes = 0;
  int64_t creationTime = 0;  // kept in the record; Linux has no settable creation time
  int64_t lastAccessTime = 0;
  int64_t lastWriteTime = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  bool encrypted = false;  // general-purpose flag bit 0: password protected
};

// Attributes from the "version made by" field and the external attributes. DOS, Windows
// NTFS, VFAT and Macintosh hosts keep the DOS attribute byte in the low byte; every other
// host (Unix) gives directory from bit 30, read-only when the owner-write bit (23) is
// clear, and always archive.
uint32_t sysEntryAttributes(uint32_t versionMadeBy, uint32_t externalAttributes);

// The DOS date and time (date in the high 16 bits) taken as local time, in Unix seconds.
int64_t sysDosTimeToUnix(uint32_t dosDateTime);

// Applies the extended-timestamp extra field ("UT", id 0x5455) found in an extra-field
// block: each time that the flags announce and the field actually carries replaces the
// entry's time (bit 0 last write, bit 1 last access, bit 2 creation; unsigned 32-bit Unix
// seconds). Malformed blocks are read only as far as they are well formed.
void sysApplyTimestampField(const unsigned char* extra, std::size_t size, sysArchiveEntry& entry);
