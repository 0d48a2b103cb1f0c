#include "content/sysEntryName.h"

#include "core/sysString.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

std::size_t sysUtf16Length(std::wstring_view text) {
  std::size_t units = 0;
  for (wchar_t wc : text) units += static_cast<char32_t>(wc) > 0xFFFF ? 2 : 1;
  return units;
}

std::optional<std::wstring> sysEntryRecordName(std::string_view stored) {
  std::wstring wide = sysUtf8ToWide(stored);
  // A name that does not fit the record is not cut short: a shortened name would write a
  // different file than the archive means.
  if (sysUtf16Length(wide) > kMaxEntryNameUnits) return std::nullopt;
  return sysSanitiseEntryName(std::move(wide));
}

std::wstring sysSanitiseEntryName(std::wstring name) {
  for (;;) {
    if (name.size() >= 2 && name[1] == L':') {
      name.erase(0, 2);
      continue;
    }
    if (!name.empty() && IsSeparator(name[0])) {
      name.erase(0, 1);
      continue;
    }
    // The first ".." component; a ".." that ends the name counts too, because the
    // remaining text would otherwise still climb one folder above where it is used.
    bool dropped = false;
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
      const bool startsComponent = i == 0 || IsSeparator(name[i - 1]);
      if (!startsComponent || name[i] != L'.' || name[i + 1] != L'.') continue;
      const std::size_t after = i + 2;
      if (after == name.size()) {
        name.clear();
      } else if (IsSeparator(name[after])) {
        name.erase(0, after + 1);
      } else {
        continue;
      }
      dropped = true;
      break;
    }
    if (!dropped) return name;
  }
}

std::vector<std::string> sysSplitEntryName(std::wstring_view name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::wstring_view part = name.substr(start, end - start);
    if (!part.empty() && part != L".") parts.push_back(sysWideToUtf8(part));
    start = end + 1;
  }
  return parts;
}
