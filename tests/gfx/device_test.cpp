// The device owner: frame constants of the screen size, clearing, and shutting down
// after a failed or repeated initialisation.
#include "tests/gfx/gfx_fixture.h"

namespace {

// Covers sysD3D11 through its whole life: the sizes and matrices it derives at start, a cleared
// and presented frame, and its shutdown. The fixture class supplies a running device of 1366 × 768
// without a font, while the shutdown test makes its own objects because it needs control over
// Initialize and Shutdown.
class DeviceTest : public GfxFixture {
protected:
  DeviceTest() {
    m_iWidth = 1366;
    m_iHeight = 768;
    m_bFont = false;
  }
};

TEST_F(DeviceTest, ScreenConstantsUseUnroundedQuadSizes) {
  EXPECT_EQ(m_pD3D11->m_viewport.Width, 1366.0f);
  EXPECT_EQ(m_pD3D11->m_viewportInt.width, 1366u);
  EXPECT_FLOAT_EQ(m_pD3D11->m_fPixelWidth, 1.0f / 1366.0f);
  // Ortho widths 1366, 683, 341.5, 170.75: _11 = 2 / width.
  const float widths[4] = {1366.0f, 683.0f, 341.5f, 170.75f};
  // Each step halves the size as a float. 1366 / 4 stays 341.5, where an integer division would
  // give 341 and a different _11.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(m_pD3D11->m_mOrtho[i]._11, 2.0f / widths[i]) << i;
    EXPECT_FLOAT_EQ(m_pD3D11->m_mOrtho[i]._22, 2.0f / (768.0f / static_cast<float>(1 << i))) << i;
  }
  EXPECT_NE(m_pD3D11->m_szVideoCardDesc[0], '\0');
  EXPECT_EQ(m_pD3D11->GetBackBuffer()->GetDesc().Format, gpu::FORMAT_R8G8B8A8_UNORM);
  EXPECT_EQ(m_pD3D11->m_pDepthStencilBuffer->GetDesc().Width, 1366u);

  m_pD3D11->BeginScene(1.0f, 0.0f, 0.5f, 1.0f);
  const std::vector<uint8_t> pixels = ReadBackBuffer();
  const Rgba p = PixelAt(pixels, 1366, 1000, 700);
  EXPECT_EQ(p.r, 255);
  EXPECT_EQ(p.g, 0);
  // 0.5 · 255 is 127.5, so either rounding direction is accepted.
  EXPECT_NEAR(p.b, 128, 1);
  EXPECT_EQ(m_pD3D11->Present(), S_OK);
}

TEST(DeviceOwnerTest, ShutdownCopesWithAFailedOrRepeatedStart) {
  sysD3D11 failed;
  // A width of 0 makes Initialize return false, leaving an object that never got fully started.
  EXPECT_FALSE(failed.Initialize(false, 0, 600, false, nullptr, 10000.0f, 1.0f));
  failed.Shutdown();
  failed.Shutdown();
  EXPECT_EQ(failed.m_pDevice, nullptr);

  sysD3D11 started;
  ASSERT_TRUE(started.Initialize(true, 16, 16, false, nullptr, 10000.0f, 1.0f));
  EXPECT_EQ(started.m_pSwapChain->GetDesc().RefreshRateNumerator, 60u);
  started.Shutdown();
  EXPECT_EQ(started.m_pSwapChain, nullptr);
  EXPECT_EQ(started.m_pDevice, nullptr);
  started.Shutdown();
}

}  // namespace
