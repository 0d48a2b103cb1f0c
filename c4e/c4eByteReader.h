#pragma once
// A bounded little-endian reader over a byte span. Every read checks the remaining
// length first; a read that does not fit throws c4eReadError and consumes nothing, so
// no byte outside the span is ever touched.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/sysMath.h"

// Thrown by c4eByteReader when the data ends before a value; the scene reader turns it
// into the load error of the section being read.
struct c4eReadError {};

class c4eByteReader {
public:
  c4eByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  int32_t ReadI32();
  uint32_t ReadU32() { return static_cast<uint32_t>(ReadI32()); }
  float ReadF32();
  uint8_t ReadU8();
  uint64_t ReadId();
  D3DXVECTOR3 ReadVec3();
  // The skipped i32, then the bytes up to the first 0 (consumed), widened byte by byte.
  // A string with no 0 byte before the end is a read error.
  std::wstring ReadString();

  // Throws c4eReadError unless count items of at least itemSize bytes each can still
  // follow; callers check a count from the file with it before allocating for it.
  void RequireItems(uint64_t count, size_t itemSize) const;

  size_t Remaining() const { return m_size - m_offset; }

private:
  void Take(void* out, size_t bytes);

  const uint8_t* m_data;
  size_t m_size;
  size_t m_offset = 0;
};
