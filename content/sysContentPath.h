#pragma once
// The content path rule: every content file is opened as the content folder's prefix
// followed by its name, relative to the current directory.
#include <string>

// The content folder's name, as created by extraction in the current directory.
inline constexpr const wchar_t* kContentFolder = L"vortex_data";

// The prefix of every content path: L"vortex_data/" (this platform's separator).
// Callers append the file name, e.g. sysContentPath() + L"sun.c4e".
std::wstring sysContentPath();

// Deletes the unpacked content, silently: the files this process's extractions wrote and
// then the folders on their paths, the content folder among them, that are left empty.
// Whatever else is there (a user's own files, a link) stays, and no link is followed.
// Nothing is removed when nothing was unpacked.
void sysRemoveContentFolder();
