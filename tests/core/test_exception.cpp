/*
 * Pins the exact wide text that the message builders produce, the exception that carries it, and
 * the lookup from an HRESULT to a name and a description. A message starts with file and line,
 * then the function; the HRESULT form adds the code's name and its description, and the form with
 * a name adds one more line. For known codes the expected strings call ErrorDescription
 * themselves, so the wording of a description may change without breaking the message tests, while
 * separators and order may not.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "core/sysErrorText.h"
#include "core/sysException.h"

TEST(Messages, HResultFormHasFourLines) {
  const std::wstring msg = sysHResultMessage("ShaderBase.cpp", 206, "ShaderBase::CreateVS", E_FAIL);
  EXPECT_EQ(msg, L"ShaderBase.cpp, line:206\nShaderBase::CreateVS\nE_FAIL\n" + ErrorDescription(E_FAIL));
  // Three separators make four lines, which also requires that the description of E_FAIL has no
  // line break of its own.
  EXPECT_EQ(std::count(msg.begin(), msg.end(), L'\n'), 3);
  EXPECT_NE(msg.back(), L'\n');
}

TEST(Messages, HResultFormWithNameAppendsTheName) {
  EXPECT_EQ(sysHResultNameMessage("sysTM.cpp", 40, "sysTM::LoadTexture", E_OUTOFMEMORY, L"fl\u00e4re.png"),
            L"sysTM.cpp, line:40\nsysTM::LoadTexture\nE_OUTOFMEMORY\n" + ErrorDescription(E_OUTOFMEMORY) +
                L"\nfl\u00e4re.png");
}

TEST(Messages, TextFormWritesIntegersInDecimal) {
  struct Case {
    int line;
    std::wstring text;
    std::wstring expected;
  };
  // The separator after the function name is written even when the text is empty, so the third
  // message ends in a line break. Line numbers are printed as given, 0 and -3 included.
  const Case cases[] = {
      {92, L"index texture: 7", L"sysTM.cpp, line:92\nsysTM::LoadExternTexture\nindex texture: 7"},
      {92, L"index texture: -12", L"sysTM.cpp, line:92\nsysTM::LoadExternTexture\nindex texture: -12"},
      {0, L"", L"sysTM.cpp, line:0\nsysTM::LoadExternTexture\n"},
      {-3, L"x", L"sysTM.cpp, line:-3\nsysTM::LoadExternTexture\nx"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sysTextMessage("sysTM.cpp", c.line, "sysTM::LoadExternTexture", c.text), c.expected);
  }
}

TEST(Exception, CarriesTheMessageAndAnEmptyWhat) {
  try {
    throw sysException(sysTextMessage("sysGraphics.cpp", 1053, "sysGraphics::InitBillboards", L"memory allocation"));
  } catch (const std::exception& e) {
    // The message is wide, so it travels in m_strMessage and not in what(); a handler that catches
    // std::exception has to cast, as below, to reach it.
    EXPECT_STREQ(e.what(), "");
    const auto* ex = dynamic_cast<const sysException*>(&e);
    ASSERT_NE(ex, nullptr);
    const sysException copy = *ex;
    EXPECT_EQ(copy.m_strMessage, L"sysGraphics.cpp, line:1053\nsysGraphics::InitBillboards\nmemory allocation");
    static_assert(std::is_base_of_v<std::runtime_error, sysException>);
  }
}

TEST(ErrorText, EveryKnownCodeHasItsOwnName) {
  struct Case {
    HRESULT hr;
    const wchar_t* name;
  };
  // S_FALSE and DXGI_STATUS_OCCLUDED are success codes, so the table has to cover more than
  // failures.
  const Case cases[] = {
      {S_OK, L"S_OK"},
      {S_FALSE, L"S_FALSE"},
      {DXGI_STATUS_OCCLUDED, L"DXGI_STATUS_OCCLUDED"},
      {E_NOTIMPL, L"E_NOTIMPL"},
      {E_POINTER, L"E_POINTER"},
      {E_ABORT, L"E_ABORT"},
      {E_FAIL, L"E_FAIL"},
      {E_UNEXPECTED, L"E_UNEXPECTED"},
      {E_ACCESSDENIED, L"E_ACCESSDENIED"},
      {E_HANDLE, L"E_HANDLE"},
      {E_OUTOFMEMORY, L"E_OUTOFMEMORY"},
      {E_INVALIDARG, L"E_INVALIDARG"},
      {DXGI_ERROR_INVALID_CALL, L"DXGI_ERROR_INVALID_CALL"},
      {DXGI_ERROR_NOT_FOUND, L"DXGI_ERROR_NOT_FOUND"},
      {DXGI_ERROR_MORE_DATA, L"DXGI_ERROR_MORE_DATA"},
      {DXGI_ERROR_UNSUPPORTED, L"DXGI_ERROR_UNSUPPORTED"},
      {DXGI_ERROR_DEVICE_REMOVED, L"DXGI_ERROR_DEVICE_REMOVED"},
      {DXGI_ERROR_DEVICE_HUNG, L"DXGI_ERROR_DEVICE_HUNG"},
      {DXGI_ERROR_DEVICE_RESET, L"DXGI_ERROR_DEVICE_RESET"},
      {DXGI_ERROR_WAS_STILL_DRAWING, L"DXGI_ERROR_WAS_STILL_DRAWING"},
      {DXGI_ERROR_DRIVER_INTERNAL_ERROR, L"DXGI_ERROR_DRIVER_INTERNAL_ERROR"},
      {DXGI_ERROR_NOT_CURRENTLY_AVAILABLE, L"DXGI_ERROR_NOT_CURRENTLY_AVAILABLE"},
      {D3D11_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS, L"D3D11_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS"},
      {D3D11_ERROR_FILE_NOT_FOUND, L"D3D11_ERROR_FILE_NOT_FOUND"},
      {D3D11_ERROR_TOO_MANY_UNIQUE_VIEW_OBJECTS, L"D3D11_ERROR_TOO_MANY_UNIQUE_VIEW_OBJECTS"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorName(c.hr), c.name);
    // 0x12345678 serves as a code without an entry. A known code that lost its description would
    // get the same fallback text and fail here.
    EXPECT_NE(ErrorDescription(c.hr), ErrorDescription(static_cast<HRESULT>(0x12345678))) << c.name;
  }
}

TEST(ErrorText, UnknownCodesAreNamedByTheirValue) {
  EXPECT_EQ(ErrorName(static_cast<HRESULT>(0x80004006u)), L"0x80004006");
  // The fallback name is padded to eight upper-case hex digits, so 0xABCD keeps its leading zeros.
  EXPECT_EQ(ErrorName(static_cast<HRESULT>(0x0000ABCD)), L"0x0000ABCD");
  EXPECT_EQ(ErrorDescription(static_cast<HRESULT>(0x80004006u)), L"Unknown error code.");
  EXPECT_EQ(sysHResultMessage("a.cpp", 1, "f", static_cast<HRESULT>(0xDEADBEEFu)),
            L"a.cpp, line:1\nf\n0xDEADBEEF\nUnknown error code.");
}
