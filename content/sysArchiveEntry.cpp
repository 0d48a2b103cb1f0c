/*
 * Turns the raw metadata of a ZIP entry into the attributes and Unix times of its record. The
 * functions share no state, but the times have an order: the DOS time is the coarse fallback and
 * must be stored first, because sysApplyTimestampField replaces only the times that the extra
 * field really holds.
 */
#include "content/sysArchiveEntry.h"

#include <ctime>

namespace {

constexpr uint32_t kHostDos = 0;
constexpr uint32_t kHostMacintosh = 7;
constexpr uint32_t kHostNtfs = 10;
constexpr uint32_t kHostVfat = 14;

// The Unix mode fills the upper 16 bits, so bit 30 is mode bit 0040000 and bit 23 is 0200.
constexpr uint32_t kUnixDirectoryBit = 1u << 30;
constexpr uint32_t kUnixOwnerWriteBit = 1u << 23;

constexpr uint16_t kTimestampFieldId = 0x5455;

bool IsDosLikeHost(uint32_t versionMadeBy) {
  const uint32_t host = (versionMadeBy >> 8) & 0xFF;
  return host == kHostDos || host == kHostMacintosh || host == kHostNtfs || host == kHostVfat;
}

uint32_t ReadLe16(const unsigned char* p) { return p[0] | (uint32_t{p[1]} << 8); }
uint32_t ReadLe32(const unsigned char* p) {
  return ReadLe16(p) | (ReadLe16(p + 2) << 16);
}

}  // namespace

uint32_t sysEntryAttributes(uint32_t versionMadeBy, uint32_t externalAttributes) {
  if (IsDosLikeHost(versionMadeBy)) {
    return externalAttributes & (kEntryReadOnly | kEntryHidden | kEntrySystem | kEntryDirectory |
                                 kEntryArchive);
  }
  uint32_t attributes = kEntryArchive;
  if (externalAttributes & kUnixDirectoryBit) attributes |= kEntryDirectory;
  if (!(externalAttributes & kUnixOwnerWriteBit)) attributes |= kEntryReadOnly;
  return attributes;
}

int64_t sysDosTimeToUnix(uint32_t dosDateTime) {
  const uint32_t date = dosDateTime >> 16;
  const uint32_t time = dosDateTime & 0xFFFF;
  std::tm tm{};
  // DOS years count from 1980 and tm_year from 1900; DOS months start at 1, tm_mon at 0. Date
  // 0x5821 has year 44, month 1, day 1: 2024-01-01.
  tm.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
  tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  tm.tm_mday = static_cast<int>(date & 0x1F);
  tm.tm_hour = static_cast<int>((time >> 11) & 0x1F);
  tm.tm_min = static_cast<int>((time >> 5) & 0x3F);
  tm.tm_sec = static_cast<int>(time & 0x1F) * 2;
  // Daylight saving is decided for the stored date itself, as the wall clock showed it.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  return t == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(t);
}

void sysApplyTimestampField(const unsigned char* extra, std::size_t size, sysArchiveEntry& entry) {
  std::size_t pos = 0;
  while (extra != nullptr && pos + 4 <= size) {
    const uint32_t id = ReadLe16(extra + pos);
    const std::size_t length = ReadLe16(extra + pos + 2);
    const std::size_t data = pos + 4;
    // The loop condition keeps data at or below size, so this subtraction cannot wrap.
    if (length > size - data) return;
    if (id == kTimestampFieldId && length >= 1) {
      const unsigned flags = extra[data];
      // The central directory's copy announces every time the local one carries but
      // holds only the last-write time; the field's length says what is really there.
      std::size_t at = data + 1;
      const std::size_t end = data + length;
      int64_t* targets[3] = {&entry.lastWriteTime, &entry.lastAccessTime, &entry.creationTime};
      for (unsigned bit = 0; bit < 3; ++bit) {
        if (!(flags & (1u << bit))) continue;
        // With flags 7 and length 5, only four bytes follow the flags: the last write is replaced
        // and the other two times stay.
        if (end - at < 4) break;
        *targets[bit] = ReadLe32(extra + at);
        at += 4;
      }
    }
    pos = data + length;
  }
}
