/*
 * Builds the wide-character message texts for the exception type. Every form starts from Head and
 * appends its own lines, and the name form extends the HRESULT form, so a change to either one
 * reaches the forms built on it. The builders only return strings; throwing is left to the caller.
 */
#include "core/sysException.h"

#include <utility>

#include "core/sysErrorText.h"
#include "core/sysString.h"

sysException::sysException(std::wstring strMessage)
    : std::runtime_error(""), m_strMessage(std::move(strMessage)) {}

namespace {

// The two lines every form begins with, without a trailing line feed.
std::wstring Head(std::string_view file, int line, std::string_view function) {
  // Both names are widened byte by byte, not decoded as UTF-8. ("a.cpp", 12, "f") gives "a.cpp,
  // line:12", a line feed and "f".
  std::wstring out = sysWidenBytes(file);
  out += L", line:";
  out += sysIntToWide(line);
  out += L'\n';
  out += sysWidenBytes(function);
  return out;
}

}  // namespace

std::wstring sysTextMessage(std::string_view file, int line, std::string_view function,
                            std::wstring_view text) {
  std::wstring out = Head(file, line, function);
  out += L'\n';
  out += text;
  return out;
}

std::wstring sysHResultMessage(std::string_view file, int line, std::string_view function, HRESULT hr) {
  std::wstring out = Head(file, line, function);
  out += L'\n';
  out += ErrorName(hr);
  out += L'\n';
  out += ErrorDescription(hr);
  return out;
}

std::wstring sysHResultNameMessage(std::string_view file, int line, std::string_view function, HRESULT hr,
                                   std::wstring_view name) {
  std::wstring out = sysHResultMessage(file, line, function, hr);
  out += L'\n';
  out += name;
  return out;
}
