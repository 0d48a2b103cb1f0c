// Presenting to a real window (under the test run's private X server).
#include <SDL.h>

#include <cstdlib>

#include "gpu_fixture.h"

namespace gpu_test {
namespace {

TEST(PresentTest, WindowSwapChainPresentsWithAndWithoutVsync) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
  SDL_Window* window =
      SDL_CreateWindow("vortex", 0, 0, 64, 48, SDL_WINDOW_VULKAN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();

  std::vector<std::string> messages;
  gpu::DeviceCreateInfo info;
  info.EnableValidation = true;
  info.OnValidationMessage = [&](const char* m) { messages.emplace_back(m); };
  gpu::Device* device = nullptr;
  gpu::DeviceContext* ctx = nullptr;
  ASSERT_EQ(gpu::CreateDevice(info, &device, &ctx), S_OK);
  {
    gpu::SwapChainDesc sd;
    sd.Width = 64;
    sd.Height = 48;
    Ptr<gpu::SwapChain> swap;
    ASSERT_EQ(device->CreateSwapChain(window, sd, swap.Put()), S_OK);
    EXPECT_FALSE(swap->IsHeadless());
    Ptr<gpu::Texture2D> back;
    ASSERT_EQ(swap->GetBuffer(0, back.Put()), S_OK);
    EXPECT_EQ(back->GetDesc().Format, gpu::FORMAT_R8G8B8A8_UNORM);
    Ptr<gpu::RenderTargetView> rtv;
    ASSERT_EQ(device->CreateRenderTargetView(back.get(), nullptr, rtv.Put()), S_OK);
    for (uint32_t frame = 0; frame < 6; ++frame) {
      const float color[4] = {frame / 6.0f, 0.5f, 0.25f, 1.0f};
      ctx->ClearRenderTargetView(rtv.get(), color);
      EXPECT_EQ(swap->Present(frame < 3 ? 1 : 0), S_OK) << "frame " << frame;
    }
    // The full-screen switch is recorded and handed to the window layer's handler.
    bool handled = false;
    swap->SetFullscreenHandler([&](bool on) {
      handled = on;
      return S_OK;
    });
    EXPECT_EQ(swap->SetFullscreenState(true), S_OK);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(swap->GetFullscreenState());
    EXPECT_EQ(swap->SetFullscreenState(false), S_OK);
    EXPECT_EQ(swap->Present(1), S_OK);
    // Read-back of the presented buffer still works.
    std::vector<uint8_t> px;
    EXPECT_EQ(ctx->ReadbackRGBA8(back.get(), 0, &px), S_OK);
    EXPECT_EQ(px[1], 128);
  }
  device->Release();
  SDL_DestroyWindow(window);
  SDL_Quit();
  std::string all;
  for (const std::string& m : messages) all += m + "\n";
  EXPECT_TRUE(messages.empty()) << all;
}

}  // namespace
}  // namespace gpu_test
