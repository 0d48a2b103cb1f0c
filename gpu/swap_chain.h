#pragma once
// The presentable screen target. Buffer 0 is an R8G8B8A8_UNORM texture of our own that
// the caller renders into like any target; Present copies it to the window's image
// (or, headless, only completes the frame) and starts the next frame.
#include <cstdint>
#include <functional>

#include "core/sysResult.h"
#include "gpu/objects.h"

namespace gpu {

struct SwapChainDesc {
  uint32_t Width = 0;
  uint32_t Height = 0;
  FORMAT Format = FORMAT_R8G8B8A8_UNORM;  // the only format offered
  uint32_t RefreshRateNumerator = 0;      // recorded; the display's rate is not changed
  uint32_t RefreshRateDenominator = 1;
  uint32_t BufferCount = 1;
  bool Windowed = true;
};

class SwapChain : public Object {
public:
  // Buffer 0 (the only one), with a new reference.
  virtual HRESULT GetBuffer(uint32_t index, Texture2D** buffer) = 0;
  // Ends the frame: 1 = wait for vertical blank (FIFO), 0 = do not wait (IMMEDIATE or
  // MAILBOX where the surface offers them, else FIFO). Returns DXGI_ERROR_DEVICE_REMOVED
  // when the device is lost; a surface that changed size is recreated transparently.
  virtual HRESULT Present(uint32_t syncInterval, uint32_t flags = 0) = 0;
  // Records the full-screen state and calls the handler (if one is set) that switches the
  // window; the display mode itself belongs to the window layer.
  virtual HRESULT SetFullscreenState(bool fullscreen) = 0;
  virtual bool GetFullscreenState() const = 0;
  // The window layer's switch, called by SetFullscreenState (true: full screen).
  virtual void SetFullscreenHandler(std::function<HRESULT(bool)> handler) = 0;
  virtual const SwapChainDesc& GetDesc() const = 0;
  // True for a swap chain without a window (capture, tests).
  virtual bool IsHeadless() const = 0;
};

}  // namespace gpu
