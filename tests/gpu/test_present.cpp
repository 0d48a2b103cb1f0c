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

// A shown SDL window on the current display and a validated device with window surfaces,
// released in reverse order; the validation messages stay for the test to check.
class WindowAndDevice {
public:
  WindowAndDevice(int iWidth, int iHeight) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      m_strError = std::string("no video: ") + SDL_GetError();
      return;
    }
    m_pWindow = SDL_CreateWindow("vortex", 0, 0, iWidth, iHeight,
                                 SDL_WINDOW_VULKAN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    if (!m_pWindow) {
      m_strError = std::string("no window: ") + SDL_GetError();
      return;
    }
    gpu::DeviceCreateInfo info;
    info.EnableValidation = true;
    info.OnValidationMessage = [this](const char* m) { m_messages.emplace_back(m); };
    if (gpu::CreateDevice(info, &m_pDevice, &m_pContext) != S_OK) m_strError = "no device";
  }
  ~WindowAndDevice() {
    if (m_pDevice) m_pDevice->Release();
    if (m_pWindow) SDL_DestroyWindow(m_pWindow);
    SDL_Quit();
  }
  WindowAndDevice(const WindowAndDevice&) = delete;
  WindowAndDevice& operator=(const WindowAndDevice&) = delete;

  // Empty when the window and the device are there.
  const std::string& Error() const { return m_strError; }
  SDL_Window* Window() const { return m_pWindow; }
  gpu::Device* Device() const { return m_pDevice; }
  gpu::DeviceContext* Context() const { return m_pContext; }
  std::string Messages() const {
    std::string all;
    for (const std::string& m : m_messages) all += m + "\n";
    return all;
  }

private:
  std::string m_strError;
  SDL_Window* m_pWindow = nullptr;
  gpu::Device* m_pDevice = nullptr;
  gpu::DeviceContext* m_pContext = nullptr;
  std::vector<std::string> m_messages;
};

// Points DISPLAY at another server while it lives.
class ScopedDisplay {
public:
  explicit ScopedDisplay(const std::string& strDisplay) {
    const char* previous = std::getenv("DISPLAY");
    m_bHad = previous != nullptr;
    if (previous) m_strPrevious = previous;
    setenv("DISPLAY", strDisplay.c_str(), 1);
  }
  ~ScopedDisplay() {
    if (m_bHad) setenv("DISPLAY", m_strPrevious.c_str(), 1);
    else unsetenv("DISPLAY");
  }
  ScopedDisplay(const ScopedDisplay&) = delete;
  ScopedDisplay& operator=(const ScopedDisplay&) = delete;

private:
  bool m_bHad = false;
  std::string m_strPrevious;
};

TEST(PresentTest, WindowSwapChainPresentsWithAndWithoutVsync) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  WindowAndDevice session(64, 48);
  if (session.Error().rfind("no video", 0) == 0) GTEST_SKIP() << session.Error();
  ASSERT_EQ(session.Error(), "");
  gpu::Device* device = session.Device();
  gpu::DeviceContext* ctx = session.Context();
  {
    gpu::SwapChainDesc sd;
    sd.Width = 64;
    sd.Height = 48;
    Ptr<gpu::SwapChain> swap;
    ASSERT_EQ(device->CreateSwapChain(session.Window(), sd, swap.Put()), S_OK);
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
  EXPECT_EQ(session.Messages(), "");
}

// A picture smaller than its window is scaled onto it; one of another shape keeps its
// aspect, centred between black bars (a mode that the window system does not switch to).
TEST(PresentTest, APictureIsFittedIntoItsWindowWithItsAspectKept) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  constexpr int kWidth = 64, kHeight = 48;
  WindowAndDevice session(kWidth, kHeight);
  if (session.Error().rfind("no video", 0) == 0) GTEST_SKIP() << session.Error();
  ASSERT_EQ(session.Error(), "");
  struct Case {
    uint32_t width, height;
    int firstRow, endRow;  // the rows the picture covers; black above and below
  };
  for (const Case& c : {Case{32, 24, 0, kHeight}, Case{64, 32, 8, 40}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    gpu::SwapChainDesc sd;
    sd.Width = c.width;
    sd.Height = c.height;
    Ptr<gpu::SwapChain> swap;
    ASSERT_EQ(session.Device()->CreateSwapChain(session.Window(), sd, swap.Put()), S_OK);
    Ptr<gpu::Texture2D> back;
    ASSERT_EQ(swap->GetBuffer(0, back.Put()), S_OK);
    Ptr<gpu::RenderTargetView> rtv;
    ASSERT_EQ(session.Device()->CreateRenderTargetView(back.get(), nullptr, rtv.Put()), S_OK);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    session.Context()->ClearRenderTargetView(rtv.get(), white);
    std::vector<uint8_t> rgba;
    const HRESULT hr = swap->PresentAndReadBack(1, &rgba);
    if (hr == DXGI_ERROR_UNSUPPORTED) GTEST_SKIP() << "the window's images cannot be read back";
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(rgba.size(), size_t{kWidth} * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t expected = y >= c.firstRow && y < c.endRow ? 255 : 0;
      for (int x : {0, kWidth / 2, kWidth - 1}) {
        ASSERT_EQ(rgba[(static_cast<size_t>(y) * kWidth + x) * 4], expected) << "at " << x << ", " << y;
      }
    }
  }
  EXPECT_EQ(session.Messages(), "");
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
  const ScopedDisplay display(server.Display());
  WindowAndDevice session(kScreenWidth, kScreenHeight);
  ASSERT_EQ(session.Error(), "");
  gpu::Device* device = session.Device();
  gpu::DeviceContext* ctx = session.Context();
  {
    gpu::SwapChainDesc sd;
    sd.Width = kScreenWidth;
    sd.Height = kScreenHeight;
    sd.SurfaceKinds = c.kinds;
    Ptr<gpu::SwapChain> swap;
    const HRESULT hr = device->CreateSwapChain(session.Window(), sd, swap.Put());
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
  EXPECT_EQ(session.Messages(), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& param) { return param.param.name; });

}  // namespace
}  // namespace gpu_test
