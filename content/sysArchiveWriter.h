#pragma once
// The packing side of the content archive: a deterministic ZIP writer, so the same input
// files always give a byte-identical "demo.dat" (the build regenerates it).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The DOS date and time every packed entry carries: 2024-01-01 00:00:00.
inline constexpr uint32_t kPackedDosTime = ((44u << 9 | 1u << 5 | 1u) << 16) | 0u;

// One file to pack: its entry name inside the archive ('/' separators) and its source.
struct sysArchiveInput {
  std::string entryName;
  std::filesystem::path source;
};

// Writes archive from files, in the order given: each entry deflated at level 9, with the
// fixed time kPackedDosTime, DOS host attributes (archive), no extra fields and no
// comments. The archive is written beside its final name and renamed into place, so a
// failure leaves no partial file. On failure returns false with a message in error.
bool sysWriteArchive(const std::filesystem::path& archive, const std::vector<sysArchiveInput>& files,
                     std::string& error);

// Packs every regular file below folder as "vortex_data/" + its relative path, sorted by
// entry name (bytewise). Empty folders are not packed; a symbolic link or any other
// non-regular file below folder is an error rather than something silently left out.
bool sysPackContentFolder(const std::filesystem::path& archive, const std::filesystem::path& folder,
                          std::string& error);
