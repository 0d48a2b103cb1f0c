#pragma once
// UTF-8 conversion at the platform boundary, under the names the platform sources use;
// the conversion itself is core's (core/sysString.h).
#include <string>
#include <string_view>

#include "core/sysString.h"

// Wide text to UTF-8; invalid code points become U+FFFD.
inline std::string WideToUtf8(std::wstring_view text) { return sysWideToUtf8(text); }

// UTF-8 to wide text; malformed sequences become U+FFFD.
inline std::wstring Utf8ToWide(std::string_view text) { return sysUtf8ToWide(text); }
