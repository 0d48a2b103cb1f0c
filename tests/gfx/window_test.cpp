// The device owner on a real window's swap chain (needs a display; test.sh provides one
// through Xvfb): start, clear, present, and leave full screen before the swap chain goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx/sysD3D11.h"
#include "platform/sysWindow.h"

namespace {

TEST(WindowSwapChainTest, PresentsOnAWindowAndShutsDownCleanly) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
  sysWindowDesc desc;
  desc.iWidth = 160;
  desc.iHeight = 120;
  std::string error;
  sysWindow* pWindow = sysWindow::Create(desc, &error);
  if (!pWindow) GTEST_SKIP() << "no window: " << error;

  gpu::DeviceCreateInfo info;
  info.EnableValidation = true;
  sysD3D11* pD3D11 = new sysD3D11();
  ASSERT_TRUE(pD3D11->Initialize(true, 160, 120, false, pWindow->GetSdlWindow(), 10000.0f, 1.0f, info));
  EXPECT_FALSE(pD3D11->m_pSwapChain->IsHeadless());
  for (int frame = 0; frame < 3; ++frame) {
    pD3D11->BeginScene(0.0f, 0.25f * frame, 0.0f, 1.0f);
    EXPECT_EQ(pD3D11->Present(), S_OK);
  }
  EXPECT_EQ(pD3D11->m_pContext->GetCounters().Presents, 3u);
  pD3D11->m_pDevice->WaitIdle();
  for (const std::string& message : pD3D11->m_pDevice->GetValidationMessages()) ADD_FAILURE() << message;

  bool bLeftFullscreen = false;
  pD3D11->m_pSwapChain->SetFullscreenHandler([&](bool bFullscreen) {
    if (!bFullscreen) bLeftFullscreen = true;
    return S_OK;
  });
  pD3D11->Shutdown();
  EXPECT_TRUE(bLeftFullscreen) << "Shutdown leaves full screen before releasing the swap chain";
  delete pD3D11;
  delete pWindow;
}

}  // namespace
