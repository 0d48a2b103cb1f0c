#pragma once
// Reading a whole content file into memory, with a size limit checked before any of it
// is read.
#include <cstdint>
#include <string>
#include <vector>

// How a read ended.
enum class sysFileRead {
  eOk,          // *pBytes holds the whole file (possibly empty)
  eCannotRead,  // the file does not open, has no size, or a read fails
  eTooLarge,    // the file is longer than the limit; nothing was read
};

// Reads the file at strPath (wide, converted to UTF-8 for the file system) into *pBytes
// when it is at most maxBytes long.
sysFileRead sysReadFileBytes(const std::wstring& strPath, uint64_t maxBytes, std::vector<uint8_t>* pBytes);
