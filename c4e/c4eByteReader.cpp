/*
 * Decodes integers, floats, ids, vectors and strings from a byte span by moving one shared offset
 * forward. Fixed-size values go through Take, which checks the length before it copies; ReadString
 * does its own check and moves the offset itself. The order of calls must follow the order of the
 * fields in the data.
 */
#include "c4e/c4eByteReader.h"

#include <cstring>
#include <string_view>

#include "core/sysString.h"

void c4eByteReader::Take(void* out, size_t bytes) {
  if (bytes > Remaining()) throw c4eReadError{};
  std::memcpy(out, m_data + m_offset, bytes);
  m_offset += bytes;
}

int32_t c4eByteReader::ReadI32() {
  uint8_t b[4];
  Take(b, 4);
  const uint32_t u = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                     (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return static_cast<int32_t>(u);
}

float c4eByteReader::ReadF32() {
  const uint32_t u = ReadU32();
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

uint8_t c4eByteReader::ReadU8() {
  uint8_t b;
  Take(&b, 1);
  return b;
}

uint64_t c4eByteReader::ReadId() {
  const uint64_t low = ReadU32();
  const uint64_t high = ReadU32();
  return low | (high << 32);
}

D3DXVECTOR3 c4eByteReader::ReadVec3() {
  const float x = ReadF32();
  const float y = ReadF32();
  const float z = ReadF32();
  return {x, y, z};
}

std::wstring c4eByteReader::ReadString() {
  const size_t start = m_offset;
  if (Remaining() < 4) throw c4eReadError{};
  const uint8_t* text = m_data + start + 4;
  const size_t available = m_size - start - 4;
  const void* end = std::memchr(text, 0, available);
  if (end == nullptr) throw c4eReadError{};
  const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - text);
  // Moved only after the 0 byte is found: 3 text bytes starting from offset 10 give 10 + 4 + 3 + 1
  // = 18.
  m_offset = start + 4 + length + 1;
  return sysWidenBytes(std::string_view(reinterpret_cast<const char*>(text), length));
}

void c4eByteReader::RequireItems(uint64_t count, size_t itemSize) const {
  // Dividing avoids an overflowing product: with 100 bytes left and 48-byte items, 100 / 48 = 2,
  // so a count of 3 throws.
  if (itemSize != 0 && count > Remaining() / itemSize) throw c4eReadError{};
}
