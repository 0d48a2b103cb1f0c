#pragma once
// The content path rule: every content file is opened as the content folder's prefix
// followed by its name, relative to the current directory.
#include <string>

// The content folder's name, as created by extraction in the current directory.
inline constexpr const wchar_t* kContentFolder = L"vortex_data";

// The prefix of every content path: L"vortex_data/" (this platform's separator).
// Callers append the file name, e.g. sysContentPath() + L"sun.c4e".
std::wstring sysContentPath();

// Deletes the content folder of the current directory with everything in it, silently;
// the result is not examined. Symbolic links inside (or the folder itself, if it is one)
// are removed as links: what they point to is never touched.
void sysRemoveContentFolder();
