// Presenting to a real window: under the test run's X server, and on private servers of
// depth 24 and 30 whose screen is read back to see what arrived.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "gpu_fixture.h"
#include "tests/app/appTestX11.h"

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

// A screen of this depth, a swap chain allowed these kinds of window image, and the kind
// it must settle on (NONE: creation fails as unsupported).
struct ScreenCase {
  const char* name;
  int depth;
  uint32_t kinds;
  gpu::SURFACE_KIND expected;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

const ScreenCase kScreens[] = {
    {"Depth24", 24, gpu::SURFACE_KIND_ALL, gpu::SURFACE_KIND_UNORM8},
    {"Depth30", 30, gpu::SURFACE_KIND_ALL, gpu::SURFACE_KIND_UNORM10},
    // Depth 24 offers B8G8R8A8_SRGB as well: display values must not be encoded twice.
    {"Depth24Srgb", 24, gpu::SURFACE_KIND_SRGB8, gpu::SURFACE_KIND_SRGB8},
    {"Depth30Only8Bit", 30, gpu::SURFACE_KIND_UNORM8, gpu::SURFACE_KIND_NONE},
};

constexpr int kScreenWidth = 64, kScreenHeight = 48;
// Each quadrant of the buffer its own colour, so channel order, flips and the transfer
// curve all show.
constexpr uint8_t kQuadrants[4][3] = {{40, 128, 220}, {230, 90, 16}, {0, 255, 100}, {188, 188, 60}};

// What differs from the quadrants in an RGBA8 picture of the screen's size; empty when
// nothing does. 10-bit channels come back through two roundings, sRGB ones through its
// curve and back: one step either way is fine.
std::string QuadrantErrors(const std::vector<uint8_t>& rgba) {
  if (rgba.size() != size_t{kScreenWidth} * kScreenHeight * 4) return "a picture of " + std::to_string(rgba.size()) + " bytes";
  std::string errors;
  for (int i = 0; i < 4; ++i) {
    const int x = (i % 2) * kScreenWidth / 2 + kScreenWidth / 4, y = (i / 2) * kScreenHeight / 2 + kScreenHeight / 4;
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)) * 4];
    for (int ch = 0; ch < 3; ++ch) {
      if (std::abs(int(p[ch]) - int(kQuadrants[i][ch])) > 1) {
        errors += "quadrant " + std::to_string(i) + " channel " + std::to_string(ch) + ": " + std::to_string(p[ch]) +
                  " instead of " + std::to_string(kQuadrants[i][ch]) + "\n";
      }
    }
  }
  return errors;
}

class ScreenTest : public ::testing::TestWithParam<ScreenCase> {};

// On a private screen: the window image as handed over, and the screen itself.
TEST_P(ScreenTest, PresentedColoursArriveOnTheScreen) {
  const ScreenCase& c = GetParam();
  apptest::PrivateXServer server(kScreenWidth, kScreenHeight, c.depth);
  if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
  const char* previous = std::getenv("DISPLAY");
  const std::string previousDisplay = previous ? previous : "";
  setenv("DISPLAY", server.Display().c_str(), 1);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("vortex", 0, 0, kScreenWidth, kScreenHeight,
                                        SDL_WINDOW_VULKAN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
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
    sd.Width = kScreenWidth;
    sd.Height = kScreenHeight;
    sd.SurfaceKinds = c.kinds;
    Ptr<gpu::SwapChain> swap;
    const HRESULT hr = device->CreateSwapChain(window, sd, swap.Put());
    if (c.expected == gpu::SURFACE_KIND_NONE) {
      EXPECT_EQ(hr, DXGI_ERROR_UNSUPPORTED);
      EXPECT_FALSE(swap);
    } else {
      ASSERT_EQ(hr, S_OK);
      EXPECT_EQ(swap->GetSurfaceKind(), c.expected);
      Ptr<gpu::Texture2D> back;
      ASSERT_EQ(swap->GetBuffer(0, back.Put()), S_OK);
      EXPECT_EQ(back->GetDesc().Format, gpu::FORMAT_R8G8B8A8_UNORM);
      std::vector<uint8_t> pixels;
      for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          const uint8_t* q = kQuadrants[(y >= kScreenHeight / 2) * 2 + (x >= kScreenWidth / 2)];
          pixels.insert(pixels.end(), {q[0], q[1], q[2], 255});
        }
      }
      ctx->UpdateSubresource(back.get(), 0, nullptr, pixels.data(), kScreenWidth * 4, 0);
      std::vector<uint8_t> handedOver;
      ASSERT_EQ(swap->PresentAndReadBack(1, &handedOver), S_OK);
      const std::string handedOverErrors = QuadrantErrors(handedOver);
      EXPECT_TRUE(handedOverErrors.empty()) << "window image:\n" << handedOverErrors;

      // The window system may show the image a moment after the present.
      apptest::ScreenPicture screen;
      std::string screenErrors = "no picture";
      for (int attempt = 0; attempt < 40 && !screenErrors.empty(); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        screen = apptest::GrabScreen(server.Display());
        screenErrors = QuadrantErrors(screen.rgba);
      }
      if (c.depth == 30 && screen.Brightness() == 0.0) {
        // lavapipe's presenter (Mesa 22.3) puts nothing on a depth-30 window, whoever
        // presents; the window image above is what reaches it.
        std::cout << "note: the depth-30 screen stayed black; only the window image was checked\n";
      } else {
        EXPECT_TRUE(screenErrors.empty()) << "screen:\n" << screenErrors;
      }
    }
  }
  device->Release();
  SDL_DestroyWindow(window);
  SDL_Quit();
  if (previous) setenv("DISPLAY", previousDisplay.c_str(), 1);
  else unsetenv("DISPLAY");
  std::string all;
  for (const std::string& m : messages) all += m + "\n";
  EXPECT_TRUE(messages.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& param) { return param.param.name; });

}  // namespace
}  // namespace gpu_test
