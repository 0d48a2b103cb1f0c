/*
 * Pins the conversions between byte strings, UTF-8 and wide strings in which one wchar_t holds a
 * whole code point. Two routes lead into wide text and must stay apart: sysWidenBytes extends byte
 * by byte, while sysUtf8ToWide decodes. Input that is not valid turns into U+FFFD instead of
 * stopping the conversion.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/sysString.h"

TEST(Strings, WidenSignExtendsEveryByte) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  const std::wstring wide = sysWidenBytes(bytes);
  ASSERT_EQ(wide.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    // Bytes from 0x80 up are negative as signed char, but the sign fills only 16 bits: 0xE9
    // becomes 0xFFE9, not 0xFFFFFFE9.
    const uint32_t expected = b < 0x80 ? static_cast<uint32_t>(b) : 0xFF00u | static_cast<uint32_t>(b);
    EXPECT_EQ(static_cast<uint32_t>(wide[b]), expected) << b;
  }
}

TEST(Strings, Utf8RoundTrip) {
  const std::wstring wide = L"vortex_data/\u00e4\u20ac\U0001F600.png";
  const std::string utf8 = "vortex_data/\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80.png";
  EXPECT_EQ(sysWideToUtf8(wide), utf8);
  EXPECT_EQ(sysUtf8ToWide(utf8), wide);
  // Widened scene bytes survive the trip to the platform and back.
  const std::wstring widened = sysWidenBytes("mat\xE9");
  // 0xE9 widens to U+FFE9, a valid code point that UTF-8 writes as EF BF A9.
  EXPECT_EQ(sysWideToUtf8(widened), "mat\xEF\xBF\xA9");
  EXPECT_EQ(sysUtf8ToWide(sysWideToUtf8(widened)), widened);
}

TEST(Strings, IllFormedUtf8BecomesReplacementCharacters) {
  const std::wstring r = L"\uFFFD";
  struct Case {
    std::string in;
    std::wstring out;
  };
  // A sequence that begins validly and is cut short gives one U+FFFD for the whole start, as E2 82
  // does. Where the second byte is already impossible, each byte gives its own, so E0 80 AF makes
  // three.
  const Case cases[] = {
      {"\xC0\xAF", r + r},                     // overlong '/'
      {"\xE0\x80\xAF", r + r + r},             // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},             // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},     // above U+10FFFF
      {"a\xE2\x82", L"a" + r},                 // truncated at the end
      {"a\xE2\x82" "b", L"a" + r + L"b"},      // broken in the middle, 'b' kept
      {"\x80z", r + L"z"},                     // stray continuation byte
      {std::string("x\0y", 3), std::wstring(L"x\0y", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(sysUtf8ToWide(c.in), c.out);
}

TEST(Strings, WideValuesThatAreNotCodePointsEncodeAsReplacement) {
  std::wstring bad;
  bad.push_back(static_cast<wchar_t>(0xD800));
  bad.push_back(static_cast<wchar_t>(0x110000));
  EXPECT_EQ(sysWideToUtf8(bad), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Strings, IntToWideIsPlainDecimal) {
  EXPECT_EQ(sysIntToWide(0), L"0");
  EXPECT_EQ(sysIntToWide(7), L"7");
  EXPECT_EQ(sysIntToWide(-7), L"-7");
  EXPECT_EQ(sysIntToWide(1000000), L"1000000");
  EXPECT_EQ(sysIntToWide(std::numeric_limits<int64_t>::max()), L"9223372036854775807");
  // The smallest int64_t has no positive counterpart, so negating it as int64_t before writing
  // digits would overflow.
  EXPECT_EQ(sysIntToWide(std::numeric_limits<int64_t>::min()), L"-9223372036854775808");
}
