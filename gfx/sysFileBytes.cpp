/*
 * Reads a file in one go, taking its length from the end position.
 */
#include "gfx/sysFileBytes.h"

#include <fstream>

#include "core/sysString.h"

sysFileRead sysReadFileBytes(const std::wstring& strPath, uint64_t maxBytes, std::vector<uint8_t>* pBytes) {
  std::ifstream file(sysWideToUtf8(strPath), std::ios::binary);
  if (!file) return sysFileRead::eCannotRead;
  file.seekg(0, std::ios::end);
  const std::streamoff iLength = file.tellg();
  if (iLength < 0) return sysFileRead::eCannotRead;
  if (static_cast<uint64_t>(iLength) > maxBytes) return sysFileRead::eTooLarge;
  file.seekg(0, std::ios::beg);
  // Resized only after the limit check, so an oversized file costs no memory. An empty file leaves
  // the vector empty and skips the read.
  pBytes->resize(static_cast<size_t>(iLength));
  if (iLength > 0 && !file.read(reinterpret_cast<char*>(pBytes->data()), iLength)) return sysFileRead::eCannotRead;
  return sysFileRead::eOk;
}
