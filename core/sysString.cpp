/*
 * Converts between narrow bytes, UTF-8 and wide text, and prints integers. The public functions
 * share no state and do not call one another; the encoder does its work through AppendUtf8.
 * Malformed text does not stop a conversion: both UTF-8 directions put U+FFFD in its place and go
 * on.
 */
#include "core/sysString.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalarValue(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// The lead byte carries the length and the top bits, and each later byte carries six more. U+20AC
// takes the three-byte branch and becomes 0xE2 0x82 0xAC.
void AppendUtf8(std::string& out, char32_t c) {
  if (!IsScalarValue(c)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::wstring sysWidenBytes(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char b : bytes) {
    // Through signed char so the result does not depend on whether plain char is signed.
    const int v = static_cast<signed char>(b);
    // The mask keeps 16 bits of the sign-extended value: byte 0xE9 is -23 and becomes 0xFFE9,
    // where a 32-bit wchar_t would otherwise hold 0xFFFFFFE9.
    out.push_back(static_cast<wchar_t>(v & 0xFFFF));
  }
  return out;
}

std::string sysWideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) AppendUtf8(out, static_cast<char32_t>(static_cast<uint32_t>(w)));
  return out;
}

std::wstring sysUtf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
      out.push_back(static_cast<wchar_t>(b0));
      ++i;
      continue;
    }
    int length = 0;
    char32_t c = 0;
    // The allowed range of the second byte excludes overlong forms, surrogates and values
    // above U+10FFFF in one check.
    unsigned char lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms, so they end in the last branch with stray
    // continuation bytes and 0xF5 upwards.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
      c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      c = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      c = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      out.push_back(static_cast<wchar_t>(kReplacement));
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 1; k < length; ++k, ++j) {
      if (j >= n) {
        ok = false;
        break;
      }
      const unsigned char b = static_cast<unsigned char>(text[j]);
      const unsigned char low = (k == 1) ? lo : 0x80;
      const unsigned char high = (k == 1) ? hi : 0xBF;
      if (b < low || b > high) {
        ok = false;
        break;
      }
      // For 0xE2 0x82 0xAC, c goes from 0x2 to 0x82 to 0x20AC.
      c = (c << 6) | (b & 0x3F);
    }
    if (ok) {
      out.push_back(static_cast<wchar_t>(c));
    } else {
      // The bytes consumed so far form one maximal invalid subpart; resume at the byte
      // that broke the sequence.
      out.push_back(static_cast<wchar_t>(kReplacement));
    }
    // j is at least i + 1, so the loop always advances. 0xE2 0x82 0x41 gives one U+FFFD and then
    // "A", because the breaking byte is read again as a lead byte.
    i = j;
  }
  return out;
}

std::wstring sysIntToWide(int64_t value) {
  // Work on the magnitude as unsigned so the most negative value has no overflow.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Twenty digits hold any uint64_t, and no terminator is stored.
  wchar_t digits[20];
  int count = 0;
  // Testing after the first digit makes zero print as "0". Digits come out lowest first, so -120
  // is stored as 0, 2, 1 and read back in reverse after the sign.
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::wstring out;
  out.reserve(static_cast<size_t>(count) + 1);
  if (value < 0) out.push_back(L'-');
  while (count > 0) out.push_back(digits[--count]);
  return out;
}
