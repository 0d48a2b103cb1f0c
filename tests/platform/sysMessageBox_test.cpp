#include "platform/sysMessageBox.h"

#include <gtest/gtest.h>

#include "core/sysException.h"
#include "platform/sysWindow.h"

TEST(sysMessageBox, CaptureReceivesTheTwoReportsWithOwnerCaptionAndText) {
  sysMessageBoxCapture capture;
  sysWindow* const window = reinterpret_cast<sysWindow*>(0x1000);  // only compared, never used
  g_hWnd = window;
  EXPECT_TRUE(ShowExceptionMessageBox(sysException(L"sysTM.cpp, line:71\nsysTM::LoadExternTexture\nsame texture: a.png")));
  EXPECT_TRUE(ShowStepErrorMessageBox(nullptr, L"m_pQM->Create"));
  EXPECT_TRUE(ShowMessageBox(window, L"caf\u00e9", L"x"));
  g_hWnd = nullptr;

  ASSERT_EQ(capture.Calls().size(), 3u);
  EXPECT_EQ(capture.Calls()[0].pOwner, window);
  EXPECT_EQ(capture.Calls()[0].strCaption, L"sysException");
  EXPECT_EQ(capture.Calls()[0].strText, L"sysTM.cpp, line:71\nsysTM::LoadExternTexture\nsame texture: a.png");
  EXPECT_EQ(capture.Calls()[1].pOwner, nullptr);
  EXPECT_EQ(capture.Calls()[1].strCaption, L"rock'n'error");
  EXPECT_EQ(capture.Calls()[1].strText, L"m_pQM->Create");
  EXPECT_EQ(capture.Calls()[2].strText, L"caf\u00e9");
  for (const sysMessageBoxCall& call : capture.Calls()) EXPECT_EQ(call.eIcon, sysMessageIcon::Error);
}

TEST(sysMessageBox, CapturesNestAndRestoreThePreviousSink) {
  sysMessageBoxCapture outer;
  {
    sysMessageBoxCapture inner;
    ShowStepErrorMessageBox(nullptr, L"m_pBokeh->Create");
    EXPECT_EQ(inner.Calls().size(), 1u);
  }
  ShowStepErrorMessageBox(nullptr, L"m_pD3D11->Initialize");
  ASSERT_EQ(outer.Calls().size(), 1u);
  EXPECT_EQ(outer.Calls()[0].strText, L"m_pD3D11->Initialize");
}
