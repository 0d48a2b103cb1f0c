#include "content/sysEntryName.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Length of the valid UTF-8 sequence at the start of bytes and its code point, or 0 when
// the sequence is malformed (bad lead, missing continuation, overlong, surrogate, too large).
std::size_t DecodeOne(std::string_view bytes, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::wstring sysWidenUtf8(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t cp = 0;
    std::size_t len = DecodeOne(bytes, cp);
    if (len == 0) {
      // One replacement per bad byte keeps the conversion simple and never swallows a
      // following valid character.
      cp = kReplacement;
      len = 1;
    }
    out.push_back(static_cast<wchar_t>(cp));
    bytes.remove_prefix(len);
  }
  return out;
}

std::string sysNarrowUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    auto cp = static_cast<char32_t>(wc);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::size_t sysUtf16Length(std::wstring_view text) {
  std::size_t units = 0;
  for (wchar_t wc : text) units += static_cast<char32_t>(wc) > 0xFFFF ? 2 : 1;
  return units;
}

std::optional<std::wstring> sysEntryRecordName(std::string_view stored) {
  std::wstring wide = sysWidenUtf8(stored);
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
    if (!part.empty() && part != L".") parts.push_back(sysNarrowUtf8(part));
    start = end + 1;
  }
  return parts;
}
