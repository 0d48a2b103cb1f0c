#pragma once
// String helpers shared by the whole program. The program's text type is std::wstring;
// UTF-8 appears only where text crosses into the platform (file system, SDL, GTK).
#include <cstdint>
#include <string>
#include <string_view>

// Widens single-byte text byte by byte as the scene format does: each byte is read as a
// signed char and sign-extended, so 0x00–0x7F stay as they are and 0x80–0xFF become
// 0xFF80–0xFFFF. Also used for the narrow texts (file and function names) of messages.
std::wstring sysWidenBytes(std::string_view bytes);

// Encodes wide text as UTF-8. Each wchar_t is one code point; values that are not Unicode
// scalar values (surrogates, above U+10FFFF) are written as U+FFFD.
std::string sysWideToUtf8(std::wstring_view text);

// Decodes UTF-8 into wide text. Every ill-formed sequence (bad lead or continuation byte,
// overlong form, surrogate, above U+10FFFF, truncated) becomes one U+FFFD per maximal
// invalid subpart, so no input is lost silently or read past its end.
std::wstring sysUtf8ToWide(std::string_view text);

// Decimal text of an integer: a minus sign when negative, no leading zeros or separators.
std::wstring sysIntToWide(int64_t value);
