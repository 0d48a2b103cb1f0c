/*
 * Checks the conversion between wide strings and UTF-8: valid text must survive the way there and
 * back, and invalid input must turn into U+FFFD instead of failing.
 */
#include "platform/sysUtf8.h"

#include <gtest/gtest.h>

TEST(sysUtf8, WideAndUtf8RoundTrip) {
  const std::wstring texts[] = {L"", L"vortex_data/moontide.mp3", L"rock'n'error", L"caf\u00e9 \u00fc",
                                L"\u20ac 1", L"\U0001F3B5", std::wstring(1, wchar_t(0xFF80))};
  for (const std::wstring& text : texts) EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
  EXPECT_EQ(WideToUtf8(L"\u00e9"), "\xC3\xA9");
  EXPECT_EQ(WideToUtf8(L"\U0001F3B5"), "\xF0\x9F\x8E\xB5");
}

TEST(sysUtf8, InvalidInputBecomesReplacementCharacters) {
  // UTF-16 pairs are joined; lone surrogates and values past U+10FFFF are replaced.
  EXPECT_EQ(WideToUtf8(std::wstring{wchar_t(0xD83C), wchar_t(0xDFB5)}), "\xF0\x9F\x8E\xB5");
  // EF BF BD is U+FFFD in UTF-8. The literal is split because the 'a' would otherwise be read as
  // another hex digit of \xBD.
  EXPECT_EQ(WideToUtf8(std::wstring{wchar_t(0xD800), L'a'}), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(WideToUtf8(std::wstring{wchar_t(0x110000)}), "\xEF\xBF\xBD");

  struct Case {
    const char* utf8;
    std::wstring wide;
  };
  // Each rejected byte gives one replacement. ED may not be followed by A0, so ED, A0 and 80 fail
  // one by one and give three.
  const Case cases[] = {
      {"\xC3", L"\uFFFD"},                 // truncated at the end
      {"\xC3(", L"\uFFFD("},               // bad continuation
      {"\xC0\xAF", L"\uFFFD\uFFFD"},       // overlong '/'
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xFF" "ok", L"\uFFFDok"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
}
