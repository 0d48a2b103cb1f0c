#pragma once
// Conversion between the program's wide strings and the UTF-8 that SDL, GTK and the
// file system take. Wide strings hold one code point per element; a UTF-16 surrogate
// pair is combined into one code point. Anything that is not a valid code point
// becomes U+FFFD, so a conversion never fails and never reads past its input.
#include <string>
#include <string_view>

// Wide text to UTF-8.
std::string WideToUtf8(std::wstring_view text);

// UTF-8 to wide text; malformed sequences become U+FFFD, one per bad byte.
std::wstring Utf8ToWide(std::string_view text);
