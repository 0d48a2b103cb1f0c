#pragma once
// The presentable screen target. Buffer 0 is an R8G8B8A8_UNORM texture of our own that
// the caller renders into like any target; Present copies it to the window's image
// (or, headless, only completes the frame) and starts the next frame.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/sysResult.h"
#include "gpu/objects.h"

namespace gpu {

// What the window's images hold. Whatever it is, buffer 0 stays R8G8B8A8_UNORM and
// Present converts it so that the screen shows the same display values.
enum SURFACE_KIND : uint32_t {
  SURFACE_KIND_NONE = 0,       // headless, or no window image chosen yet
  SURFACE_KIND_UNORM8 = 0x1,   // 8 bits per channel
  SURFACE_KIND_UNORM10 = 0x2,  // 10 bits per channel (depth-30 screens)
  SURFACE_KIND_SRGB8 = 0x4,    // 8 bits per channel, sRGB-encoded on write
  SURFACE_KIND_ALL = 0x7,
};

struct SwapChainDesc {
  uint32_t Width = 0;
  uint32_t Height = 0;
  FORMAT Format = FORMAT_R8G8B8A8_UNORM;  // the only format offered
  uint32_t RefreshRateNumerator = 0;      // recorded; the display's rate is not changed
  uint32_t RefreshRateDenominator = 1;
  uint32_t BufferCount = 1;
  bool Windowed = true;
  // The kinds of window image that may be chosen; among those the surface offers,
  // UNORM8 is preferred, then UNORM10, then SRGB8. Tests narrow it to reach the rarer ones.
  uint32_t SurfaceKinds = SURFACE_KIND_ALL;
};

class SwapChain : public Object {
public:
  // Buffer 0 (the only one), with a new reference.
  virtual HRESULT GetBuffer(uint32_t index, Texture2D** buffer) = 0;
  // Ends the frame: 1 = wait for vertical blank (FIFO), 0 = do not wait (IMMEDIATE or
  // MAILBOX where the surface offers them, else FIFO). Returns DXGI_ERROR_DEVICE_REMOVED
  // when the device is lost; a surface that changed size is recreated transparently.
  virtual HRESULT Present(uint32_t syncInterval, uint32_t flags = 0) = 0;
  // Present, and read the window image back as it was handed to the window system: RGBA8
  // rows of the window's size, each channel rounded to 8 bits (an sRGB image as stored,
  // that is as display values). For tests of screens whose pixels they cannot see.
  // DXGI_ERROR_UNSUPPORTED when headless or when the surface's images cannot be read.
  virtual HRESULT PresentAndReadBack(uint32_t syncInterval, std::vector<uint8_t>* rgba) = 0;
  // Records the full-screen state and calls the handler (if one is set) that switches the
  // window; the display mode itself belongs to the window layer.
  virtual HRESULT SetFullscreenState(bool fullscreen) = 0;
  virtual bool GetFullscreenState() const = 0;
  // The window layer's switch, called by SetFullscreenState (true: full screen).
  virtual void SetFullscreenHandler(std::function<HRESULT(bool)> handler) = 0;
  virtual const SwapChainDesc& GetDesc() const = 0;
  // True for a swap chain without a window (capture, tests).
  virtual bool IsHeadless() const = 0;
  // The kind of the window's images (SURFACE_KIND_NONE when headless).
  virtual SURFACE_KIND GetSurfaceKind() const = 0;
};

}  // namespace gpu
