#pragma once
// Entry names of the content archive: the UTF-8 bytes stored in the archive become the
// program's wide string, are sanitised into a name relative to the extraction root, and
// are split into the path components that extraction creates.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Longest entry name, in UTF-16 code units, that an entry record holds.
inline constexpr std::size_t kMaxEntryNameUnits = 260;

// Number of UTF-16 code units that the text takes.
std::size_t sysUtf16Length(std::wstring_view text);

// The record name of a stored entry name: decoded from UTF-8 (sysUtf8ToWide), at most
// kMaxEntryNameUnits UTF-16 code units (a longer name has no record name), then sanitised.
std::optional<std::wstring> sysEntryRecordName(std::string_view stored);

// Makes an entry name relative, repeating until no rule applies: a drive prefix ("C:") is
// dropped; a leading '\' or '/' is dropped; a ".." component (at the start, or between
// separators, or ending the name) is dropped together with everything before it and the
// separator after it. The result never starts with a separator and has no ".." component.
std::wstring sysSanitiseEntryName(std::wstring name);

// The components of a sanitised name between '\' and '/' separators, as UTF-8; empty and
// "." components are left out. A trailing separator gives no empty last component.
std::vector<std::string> sysSplitEntryName(std::wstring_view name);
