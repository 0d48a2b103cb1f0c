#pragma once
// The 32-bit result code that gpu/ and platform calls return: zero or positive is
// success, negative is failure. The numeric values are the conventional ones, so a code
// printed in a message means the same thing everywhere.
#include <cstdint>

enum HRESULT : int32_t {
  S_OK = 0,
  S_FALSE = 1,
  E_NOTIMPL = static_cast<int32_t>(0x80004001u),
  E_POINTER = static_cast<int32_t>(0x80004003u),
  E_FAIL = static_cast<int32_t>(0x80004005u),
  E_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu),
  E_INVALIDARG = static_cast<int32_t>(0x80070057u),
  DXGI_ERROR_INVALID_CALL = static_cast<int32_t>(0x887A0001u),
  DXGI_ERROR_NOT_FOUND = static_cast<int32_t>(0x887A0002u),
  DXGI_ERROR_UNSUPPORTED = static_cast<int32_t>(0x887A0004u),
  DXGI_ERROR_DEVICE_REMOVED = static_cast<int32_t>(0x887A0005u),
  DXGI_ERROR_DEVICE_HUNG = static_cast<int32_t>(0x887A0006u),
  DXGI_ERROR_DEVICE_RESET = static_cast<int32_t>(0x887A0007u),
  DXGI_ERROR_DRIVER_INTERNAL_ERROR = static_cast<int32_t>(0x887A0020u),
  D3D11_ERROR_FILE_NOT_FOUND = static_cast<int32_t>(0x887C0002u),
};

constexpr bool FAILED(HRESULT hr) { return static_cast<int32_t>(hr) < 0; }
constexpr bool SUCCEEDED(HRESULT hr) { return static_cast<int32_t>(hr) >= 0; }
