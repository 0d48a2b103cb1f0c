/*
 * Turns result codes into a symbolic name and an English sentence for messages. Both public
 * functions search the same constant table and differ only in the field they return and in what
 * they give for a code that is not listed: the name falls back to the code's hexadecimal digits,
 * the description to one fixed sentence. Nothing here changes state, so calls can come in any
 * order.
 */
#include "core/sysErrorText.h"

#include <cstdint>

namespace {

// The text pointers refer to string literals, so entries own nothing and stay valid for the whole
// run.
struct ErrorText {
  HRESULT code;
  const wchar_t* name;
  const wchar_t* description;
};

// The search is linear and takes the first match, so order matters only if two entries share a
// code; the second would never be found.
constexpr ErrorText kErrorTexts[] = {
    {S_OK, L"S_OK", L"The operation completed successfully."},
    {S_FALSE, L"S_FALSE", L"The operation completed successfully but had nothing to do."},
    {DXGI_STATUS_OCCLUDED, L"DXGI_STATUS_OCCLUDED",
     L"The window content is not visible; presenting was skipped."},
    {E_NOTIMPL, L"E_NOTIMPL", L"The requested operation is not implemented."},
    {E_POINTER, L"E_POINTER", L"A required pointer was null or invalid."},
    {E_ABORT, L"E_ABORT", L"The operation was aborted."},
    {E_FAIL, L"E_FAIL", L"An undetermined error occurred."},
    {E_UNEXPECTED, L"E_UNEXPECTED", L"A catastrophic failure occurred."},
    {E_ACCESSDENIED, L"E_ACCESSDENIED", L"Access was denied."},
    {E_HANDLE, L"E_HANDLE", L"An invalid handle was used."},
    {E_OUTOFMEMORY, L"E_OUTOFMEMORY", L"Not enough memory was available to complete the operation."},
    {E_INVALIDARG, L"E_INVALIDARG", L"An invalid parameter was passed to the returning function."},
    {DXGI_ERROR_INVALID_CALL, L"DXGI_ERROR_INVALID_CALL",
     L"The application made a call that is invalid; a parameter or the state of an object was wrong."},
    {DXGI_ERROR_NOT_FOUND, L"DXGI_ERROR_NOT_FOUND",
     L"The requested object, such as an adapter or output at an index, was not found."},
    {DXGI_ERROR_MORE_DATA, L"DXGI_ERROR_MORE_DATA", L"The buffer supplied is too small for the requested data."},
    {DXGI_ERROR_UNSUPPORTED, L"DXGI_ERROR_UNSUPPORTED",
     L"The requested functionality is not supported by the device or the driver."},
    {DXGI_ERROR_DEVICE_REMOVED, L"DXGI_ERROR_DEVICE_REMOVED",
     L"The graphics device has been removed or lost."},
    {DXGI_ERROR_DEVICE_HUNG, L"DXGI_ERROR_DEVICE_HUNG",
     L"The graphics device stopped responding because of badly formed commands."},
    {DXGI_ERROR_DEVICE_RESET, L"DXGI_ERROR_DEVICE_RESET",
     L"The graphics device failed and was reset; it must be created again."},
    {DXGI_ERROR_WAS_STILL_DRAWING, L"DXGI_ERROR_WAS_STILL_DRAWING",
     L"The resource is still in use by the device and cannot be accessed now."},
    {DXGI_ERROR_DRIVER_INTERNAL_ERROR, L"DXGI_ERROR_DRIVER_INTERNAL_ERROR",
     L"The graphics driver encountered an internal error."},
    {DXGI_ERROR_NOT_CURRENTLY_AVAILABLE, L"DXGI_ERROR_NOT_CURRENTLY_AVAILABLE",
     L"The resource or request is not available at this time."},
    {D3D11_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS, L"D3D11_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS",
     L"There are too many unique instances of a particular type of state object."},
    {D3D11_ERROR_FILE_NOT_FOUND, L"D3D11_ERROR_FILE_NOT_FOUND", L"The file was not found."},
    {D3D11_ERROR_TOO_MANY_UNIQUE_VIEW_OBJECTS, L"D3D11_ERROR_TOO_MANY_UNIQUE_VIEW_OBJECTS",
     L"There are too many unique instances of a particular type of view object."},
};

// Compares the whole code, not just its success or failure bit, so an unlisted success code is not
// reported as S_OK. The result points into the static table and is null when nothing matches.
const ErrorText* Find(HRESULT hr) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code == hr) return &entry;
  }
  return nullptr;
}

}  // namespace

std::wstring ErrorName(HRESULT hr) {
  if (const ErrorText* entry = Find(hr)) return entry->name;
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  // Failure codes are negative as HRESULT; the unsigned copy makes the shifts below work on the
  // plain bit pattern.
  const uint32_t value = static_cast<uint32_t>(hr);
  std::wstring out = L"0x";
  // Takes four bits at a time from the top, giving eight digits with leading zeros kept:
  // 0x80070002 yields 8, 0, 0, 7, 0, 0, 0, 2, and the value 2 would print as 0x00000002.
  for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xF]);
  return out;
}

std::wstring ErrorDescription(HRESULT hr) {
  if (const ErrorText* entry = Find(hr)) return entry->description;
  // This text does not carry the code, so a message that must identify an unlisted value needs
  // ErrorName beside it.
  return L"Unknown error code.";
}
