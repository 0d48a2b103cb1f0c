#pragma once
// The program's one exception type and the three message forms it carries.
//
// Every form starts with the same two lines: F ", line:" L, then N. F is the source file
// of the throwing function as the thrower names it ("sysTM.cpp"), L its fixed line number
// and N the qualified function name ("sysTM::LoadTexture"). Lines are separated by a
// single line feed and no form ends with one.
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/sysResult.h"

// Thrown by value and caught by reference. The standard base carries the empty text, so
// what() is ""; the message for the user is m_strMessage.
class sysException : public std::runtime_error {
public:
  explicit sysException(std::wstring strMessage);

  std::wstring m_strMessage;
};

// Text form: F ", line:" L "\n" N "\n" T.
std::wstring sysTextMessage(std::string_view file, int line, std::string_view function,
                            std::wstring_view text);

// HRESULT form: F ", line:" L "\n" N "\n" ErrorName(hr) "\n" ErrorDescription(hr).
std::wstring sysHResultMessage(std::string_view file, int line, std::string_view function, HRESULT hr);

// HRESULT form with name: the HRESULT form, then "\n" and X (e.g. the texture file name).
std::wstring sysHResultNameMessage(std::string_view file, int line, std::string_view function, HRESULT hr,
                                   std::wstring_view name);
