#pragma once
// The 32-bit result code that gpu/ and platform calls return: zero or positive is
// success, negative is failure. The numeric values are the conventional ones, so a code
// printed in a message means the same thing everywhere. Every code listed here has a
// symbolic name and a description in sysErrorText.h.
#include <cstdint>

enum HRESULT : int32_t {
  S_OK = 0,
  S_FALSE = 1,
  DXGI_STATUS_OCCLUDED = 0x087A0001,
  E_NOTIMPL = static_cast<int32_t>(0x80004001u),
  E_POINTER = static_cast<int32_t>(0x80004003u),
  E_ABORT = static_cast<int32_t>(0x80004004u),
  E_FAIL = static_cast<int32_t>(0x80004005u),
  E_UNEXPECTED = static_cast<int32_t>(0x8000FFFFu),
  E_ACCESSDENIED = static_cast<int32_t>(0x80070005u),
  E_HANDLE = static_cast<int32_t>(0x80070006u),
  E_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu),
  E_INVALIDARG = static_cast<int32_t>(0x80070057u),
  DXGI_ERROR_INVALID_CALL = static_cast<int32_t>(0x887A0001u),
  DXGI_ERROR_NOT_FOUND = static_cast<int32_t>(0x887A0002u),
  DXGI_ERROR_MORE_DATA = static_cast<int32_t>(0x887A0003u),
  DXGI_ERROR_UNSUPPORTED = static_cast<int32_t>(0x887A0004u),
  DXGI_ERROR_DEVICE_REMOVED = static_cast<int32_t>(0x887A0005u),
  DXGI_ERROR_DEVICE_HUNG = static_cast<int32_t>(0x887A0006u),
  DXGI_ERROR_DEVICE_RESET = static_cast<int32_t>(0x887A0007u),
  DXGI_ERROR_WAS_STILL_DRAWING = static_cast<int32_t>(0x887A000Au),
  DXGI_ERROR_DRIVER_INTERNAL_ERROR = static_cast<int32_t>(0x887A0020u),
  DXGI_ERROR_NOT_CURRENTLY_AVAILABLE = static_cast<int32_t>(0x887A0022u),
  D3D11_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS = static_cast<int32_t>(0x887C0001u),
  D3D11_ERROR_FILE_NOT_FOUND = static_cast<int32_t>(0x887C0002u),
  D3D11_ERROR_TOO_MANY_UNIQUE_VIEW_OBJECTS = static_cast<int32_t>(0x887C0003u),
};

constexpr bool FAILED(HRESULT hr) { return static_cast<int32_t>(hr) < 0; }
constexpr bool SUCCEEDED(HRESULT hr) { return static_cast<int32_t>(hr) >= 0; }
