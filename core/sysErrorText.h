#pragma once
// Symbolic names and descriptions of result codes, for the HRESULT message forms.
// Every code gets a text: codes this table does not know are named by their value.
#include <string>

#include "core/sysResult.h"

// The code's symbolic name ("E_FAIL"); an unknown code gives its value as eight upper-case
// hexadecimal digits after "0x" ("0x80004006").
std::wstring ErrorName(HRESULT hr);

// One sentence describing the code; an unknown code gives "Unknown error code.".
std::wstring ErrorDescription(HRESULT hr);
