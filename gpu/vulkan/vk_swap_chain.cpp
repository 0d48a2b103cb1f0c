// Swap chains: our own R8G8B8A8 buffer 0, blitted at Present into the window's image in
// whatever 8- or 10-bit format the surface offers (an X screen of depth 24 offers
// B8G8R8A8 UNORM and SRGB, one of depth 30 only A2R10G10B10 UNORM); headless ones only
// complete the frame.
#include <SDL_vulkan.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gpu/vulkan/vk_context.h"

namespace gpu::vk {

namespace {
constexpr uint32_t kAcquireSemaphores = ContextImpl::kFramesInFlight + 1;

struct SurfaceCandidate {
  VkFormat format;
  SURFACE_KIND kind;
  // A texel read as a little-endian integer: its size, where red, green and blue start
  // and how wide each is (for reading window images back).
  uint32_t bytes;
  uint32_t red, green, blue, bits;
};

// The window image formats we can present into, most preferred first. UNORM before
// sRGB: buffer 0 holds display values, which a UNORM image keeps as they are, so the blit
// only reorders and widens channels; 8 bits before 10, as buffer 0 has no more than 8.
constexpr SurfaceCandidate kSurfaceCandidates[] = {
    {VK_FORMAT_B8G8R8A8_UNORM, SURFACE_KIND_UNORM8, 4, 16, 8, 0, 8},
    {VK_FORMAT_R8G8B8A8_UNORM, SURFACE_KIND_UNORM8, 4, 0, 8, 16, 8},
    {VK_FORMAT_A8B8G8R8_UNORM_PACK32, SURFACE_KIND_UNORM8, 4, 0, 8, 16, 8},
    {VK_FORMAT_B8G8R8_UNORM, SURFACE_KIND_UNORM8, 3, 16, 8, 0, 8},
    {VK_FORMAT_R8G8B8_UNORM, SURFACE_KIND_UNORM8, 3, 0, 8, 16, 8},
    {VK_FORMAT_A2R10G10B10_UNORM_PACK32, SURFACE_KIND_UNORM10, 4, 20, 10, 0, 10},
    {VK_FORMAT_A2B10G10R10_UNORM_PACK32, SURFACE_KIND_UNORM10, 4, 0, 10, 20, 10},
    {VK_FORMAT_B8G8R8A8_SRGB, SURFACE_KIND_SRGB8, 4, 16, 8, 0, 8},
    {VK_FORMAT_R8G8B8A8_SRGB, SURFACE_KIND_SRGB8, 4, 0, 8, 16, 8},
    {VK_FORMAT_A8B8G8R8_SRGB_PACK32, SURFACE_KIND_SRGB8, 4, 0, 8, 16, 8},
    {VK_FORMAT_B8G8R8_SRGB, SURFACE_KIND_SRGB8, 3, 16, 8, 0, 8},
    {VK_FORMAT_R8G8B8_SRGB, SURFACE_KIND_SRGB8, 3, 0, 8, 16, 8},
};

// Window formats that a driver may be unable to blit into (lavapipe cannot blit into
// A2R10G10B10), each with a format of the same 32 bits per texel: the blit goes into an
// image of that format, and a copy, which moves bits unchanged, into the window image.
// bSwapped: the stand-in keeps red where the window format keeps blue and vice versa.
struct StandIn {
  VkFormat window;
  VkFormat standIn;
  bool bSwapped;
};

constexpr StandIn kStandIns[] = {
    {VK_FORMAT_A2R10G10B10_UNORM_PACK32, VK_FORMAT_A2B10G10R10_UNORM_PACK32, true},
    {VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_FORMAT_A2R10G10B10_UNORM_PACK32, true},
    {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM, true},
    {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM, true},
    {VK_FORMAT_A8B8G8R8_UNORM_PACK32, VK_FORMAT_R8G8B8A8_UNORM, false},
    {VK_FORMAT_B8G8R8A8_SRGB, VK_FORMAT_R8G8B8A8_SRGB, true},
    {VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_B8G8R8A8_SRGB, true},
    {VK_FORMAT_A8B8G8R8_SRGB_PACK32, VK_FORMAT_R8G8B8A8_SRGB, false},
};

// How Present gets buffer 0 into the window image.
struct PresentPath {
  // Buffer 0's bytes are first copied unchanged into an image of this format and blitted
  // from there, so the blit reads them as this format says; UNDEFINED: blit from buffer 0.
  VkFormat stage = VK_FORMAT_UNDEFINED;
  // The blit's target, copied into the window image; UNDEFINED: the window image itself.
  VkFormat standIn = VK_FORMAT_UNDEFINED;
};

// The stage for a blit target that is sRGB-encoded or has red and blue exchanged.
// An sRGB target encodes what a blit writes into it as linear light, so a blit straight
// from the UNORM buffer would encode display values a second time (mid grey 128 would
// show as 188); reading the bytes as sRGB makes the blit decode them first, and they
// arrive unchanged (a scaled blit then filters in linear light). Reading R8G8B8A8 bytes
// as B8G8R8A8 exchanges red and blue, which a swapped stand-in exchanges back.
VkFormat StageFormat(bool bSrgb, bool bSwapped) {
  if (bSrgb) return bSwapped ? VK_FORMAT_B8G8R8A8_SRGB : VK_FORMAT_R8G8B8A8_SRGB;
  return bSwapped ? VK_FORMAT_B8G8R8A8_UNORM : VK_FORMAT_UNDEFINED;
}

bool HasOptimalFeatures(VkPhysicalDevice pd, VkFormat format, VkFormatFeatureFlags features) {
  VkFormatProperties fp;
  vkGetPhysicalDeviceFormatProperties(pd, format, &fp);
  return (fp.optimalTilingFeatures & features) == features;
}

// A device-local image for transfers only, of the swap chain's own.
struct PlainImage {
  VkImage image = VK_NULL_HANDLE;
  Memory memory;
};

HRESULT CreatePlainImage(DeviceImpl* device, VkFormat format, VkExtent2D extent, PlainImage* out) {
  VkImageCreateInfo ci{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  ci.imageType = VK_IMAGE_TYPE_2D;
  ci.format = format;
  ci.extent = {extent.width, extent.height, 1};
  ci.mipLevels = 1;
  ci.arrayLayers = 1;
  ci.samples = VK_SAMPLE_COUNT_1_BIT;
  ci.tiling = VK_IMAGE_TILING_OPTIMAL;
  ci.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  ci.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  const HRESULT hr = device->Check(vkCreateImage(device->vkDevice(), &ci, nullptr, &out->image));
  if (FAILED(hr)) return hr;
  return device->AllocateImageMemory(out->image, &out->memory, false);
}

// Only once the device no longer uses the image.
void DestroyPlainImage(DeviceImpl* device, PlainImage* image) {
  if (image->image) vkDestroyImage(device->vkDevice(), image->image, nullptr);
  device->FreeMemory(image->memory);
  *image = {};
}

// A host-visible buffer for one read-back, released when it goes.
struct HostBuffer {
  explicit HostBuffer(DeviceImpl* d) : device(d) {}
  ~HostBuffer() {
    if (buffer) device->DestroyRawBuffer(buffer, memory);
  }
  HostBuffer(const HostBuffer&) = delete;
  HostBuffer& operator=(const HostBuffer&) = delete;
  DeviceImpl* device;
  VkBuffer buffer = VK_NULL_HANDLE;
  Memory memory;
};

void CopyWhole(VkCommandBuffer cmd, VkImage src, VkImage dst, VkExtent2D extent) {
  VkImageCopy copy{};
  copy.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.extent = {extent.width, extent.height, 1};
  vkCmdCopyImage(cmd, src, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, dst, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
}

// Where a picture of one size goes in a window image of another: as large as fits with
// its aspect kept, centred. Within a pixel of the whole image it takes the whole image.
struct FitRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

FitRect FitInto(uint32_t srcWidth, uint32_t srcHeight, uint32_t dstWidth, uint32_t dstHeight) {
  const double scale = std::min(double(dstWidth) / srcWidth, double(dstHeight) / srcHeight);
  const auto width = static_cast<int32_t>(std::lround(srcWidth * scale));
  const auto height = static_cast<int32_t>(std::lround(srcHeight * scale));
  const auto dw = static_cast<int32_t>(dstWidth), dh = static_cast<int32_t>(dstHeight);
  if (std::abs(dw - width) <= 1 && std::abs(dh - height) <= 1) return {0, 0, dw, dh};
  return {(dw - width) / 2, (dh - height) / 2, width, height};
}

// A layout change after everything earlier and before everything later: it runs once a
// frame, so finer stages buy nothing. The change to the present layout waits for nothing
// later; the present semaphore orders the presentation engine.
void ImageBarrier(const Vk13Functions& vk, VkCommandBuffer cmd, VkImage image, VkImageLayout oldLayout, VkImageLayout newLayout) {
  const bool bPresent = newLayout == VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
  b.srcStageMask = kEveryStage;
  b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  b.dstStageMask = bPresent ? VK_PIPELINE_STAGE_2_NONE : kEveryStage;
  b.dstAccessMask = bPresent ? 0 : VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
  b.oldLayout = oldLayout;
  b.newLayout = newLayout;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  dep.imageMemoryBarrierCount = 1;
  dep.pImageMemoryBarriers = &b;
  vk.CmdPipelineBarrier2(cmd, &dep);
}

}  // namespace

class SwapChainImpl final : public SwapChain {
public:
  SwapChainImpl(DeviceImpl* device, const SwapChainDesc& desc) : m_device(device), m_desc(desc) {
    m_device->AddPrivateRef();
    m_fullscreen = !desc.Windowed;
  }

  ~SwapChainImpl() override {
    m_device->WaitIdle();
    DestroySwapchain();
    VkDevice dev = m_device->vkDevice();
    for (VkSemaphore s : m_acquire)
      if (s) vkDestroySemaphore(dev, s, nullptr);
    DestroyPlainImage(m_device, &m_stage);
    if (m_surface) vkDestroySurfaceKHR(m_device->vkInstance(), m_surface, nullptr);
    if (m_buffer) m_buffer->Release();
    m_device->ReleasePrivateRef();
  }

  HRESULT Init(SDL_Window* window) {
    Texture2DDesc td;
    td.Width = m_desc.Width;
    td.Height = m_desc.Height;
    td.Format = FORMAT_R8G8B8A8_UNORM;
    td.BindFlags = BIND_RENDER_TARGET | BIND_SHADER_RESOURCE;
    Texture2D* tex = nullptr;
    HRESULT hr = m_device->CreateTexture2D(td, nullptr, &tex);
    if (FAILED(hr)) return hr;
    m_buffer = Impl<TextureImpl>(tex);
    if (!window) return S_OK;
    m_window = window;

    if (!m_device->caps().swapchain) return DXGI_ERROR_UNSUPPORTED;
    if (!SDL_Vulkan_CreateSurface(window, m_device->vkInstance(), &m_surface)) return DXGI_ERROR_UNSUPPORTED;
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(m_device->vkPhysical(), m_device->queueFamily(), m_surface, &supported);
    if (!supported) return DXGI_ERROR_UNSUPPORTED;
    if (FAILED(hr = ChooseSurfaceFormat())) return hr;
    if (m_path.stage != VK_FORMAT_UNDEFINED &&
        FAILED(hr = CreatePlainImage(m_device, m_path.stage, {m_desc.Width, m_desc.Height}, &m_stage)))
      return hr;
    uint32_t n = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(m_device->vkPhysical(), m_surface, &n, nullptr);
    m_modes.resize(n);
    vkGetPhysicalDeviceSurfacePresentModesKHR(m_device->vkPhysical(), m_surface, &n, m_modes.data());
    VkSemaphoreCreateInfo sci{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    for (VkSemaphore& s : m_acquire)
      if (FAILED(hr = m_device->Check(vkCreateSemaphore(m_device->vkDevice(), &sci, nullptr, &s)))) return hr;
    return Recreate(VK_PRESENT_MODE_FIFO_KHR);
  }

  HRESULT GetBuffer(uint32_t index, Texture2D** buffer) override {
    if (!buffer) return E_INVALIDARG;
    *buffer = nullptr;
    if (index != 0) return E_INVALIDARG;
    m_buffer->AddRef();
    *buffer = m_buffer;
    return S_OK;
  }

  HRESULT Present(uint32_t syncInterval, uint32_t) override { return PresentFrame(syncInterval, nullptr); }

  HRESULT PresentAndReadBack(uint32_t syncInterval, std::vector<uint8_t>* rgba) override {
    if (!rgba) return E_INVALIDARG;
    rgba->clear();
    if (!m_surface || !m_readable) return DXGI_ERROR_UNSUPPORTED;
    return PresentFrame(syncInterval, rgba);
  }

  HRESULT SetFullscreenState(bool fullscreen) override {
    if (m_handler) {
      const HRESULT hr = m_handler(fullscreen);
      if (FAILED(hr)) return hr;
    }
    m_fullscreen = fullscreen;
    m_outOfDate = m_surface != VK_NULL_HANDLE;
    return S_OK;
  }
  bool GetFullscreenState() const override { return m_fullscreen; }
  void SetFullscreenHandler(std::function<HRESULT(bool)> handler) override { m_handler = std::move(handler); }
  const SwapChainDesc& GetDesc() const override { return m_desc; }
  bool IsHeadless() const override { return m_surface == VK_NULL_HANDLE; }
  SURFACE_KIND GetSurfaceKind() const override { return m_chosen ? m_chosen->kind : SURFACE_KIND_NONE; }

private:
  // One frame's end: buffer 0 into the next window image and that image to the screen;
  // with rgba, the window image is read back as well.
  HRESULT PresentFrame(uint32_t syncInterval, std::vector<uint8_t>* rgba) {
    ContextImpl* ctx = m_device->context();
    ctx->CountPresent(GetId());
    if (m_device->lost()) return DXGI_ERROR_DEVICE_REMOVED;
    if (!m_surface) return ctx->Submit(VK_NULL_HANDLE, 0, VK_NULL_HANDLE);

    const VkPresentModeKHR mode = ChooseMode(syncInterval);
    HRESULT hr = S_OK;
    // Where the window system leaves the size to us, nothing reports a resize but the
    // window itself.
    if (m_sizeFromWindow) {
      const VkExtent2D drawable = DrawableExtent();
      if (drawable.width != m_drawable.width || drawable.height != m_drawable.height) m_outOfDate = true;
    }
    if (!m_swapchain || mode != m_mode || m_outOfDate) hr = Recreate(mode);
    if (FAILED(hr) || !m_swapchain) return FAILED(hr) ? hr : ctx->Submit(VK_NULL_HANDLE, 0, VK_NULL_HANDLE);
    HostBuffer readBack(m_device);
    if (rgba) {
      const VkDeviceSize bytes = VkDeviceSize{m_extent.width} * m_extent.height * m_chosen->bytes;
      hr = m_device->CreateRawBuffer(bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true, &readBack.buffer, &readBack.memory);
      if (FAILED(hr)) {
        ctx->Submit(VK_NULL_HANDLE, 0, VK_NULL_HANDLE);
        return hr;
      }
    }

    VkSemaphore acquire = m_acquire[m_acquireIndex];
    uint32_t image = 0;
    VkResult r = vkAcquireNextImageKHR(m_device->vkDevice(), m_swapchain, UINT64_MAX, acquire, VK_NULL_HANDLE, &image);
    if (r == VK_ERROR_OUT_OF_DATE_KHR) {
      m_outOfDate = true;
      return ctx->Submit(VK_NULL_HANDLE, 0, VK_NULL_HANDLE);  // the next Present rebuilds it
    }
    if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) {
      hr = m_device->Check(r);
      ctx->Submit(VK_NULL_HANDLE, 0, VK_NULL_HANDLE);
      return hr;
    }
    m_acquireIndex = (m_acquireIndex + 1) % kAcquireSemaphores;

    ctx->UseMainLane();
    ctx->EndRendering();
    ctx->Transition(m_buffer, 0, 1, 0, 1, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    VkCommandBuffer cmd = ctx->cmd();
    const Vk13Functions& vk13 = ctx->vk13();
    VkImage source = m_buffer->image;
    if (m_stage.image) {
      ImageBarrier(vk13, cmd, m_stage.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
      CopyWhole(cmd, m_buffer->image, m_stage.image, {m_desc.Width, m_desc.Height});
      ImageBarrier(vk13, cmd, m_stage.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
      source = m_stage.image;
    }
    const VkImage target = m_standIn.image ? m_standIn.image : m_images[image];
    ImageBarrier(vk13, cmd, target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);

    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.srcOffsets[1] = {static_cast<int32_t>(m_desc.Width), static_cast<int32_t>(m_desc.Height), 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    const FitRect fit = FitInto(m_desc.Width, m_desc.Height, m_extent.width, m_extent.height);
    blit.dstOffsets[0] = {fit.x, fit.y, 0};
    blit.dstOffsets[1] = {fit.x + fit.width, fit.y + fit.height, 1};
    if (fit.width != static_cast<int32_t>(m_extent.width) || fit.height != static_cast<int32_t>(m_extent.height)) {
      // A window of another shape than the picture (a mode the window system does not
      // switch to): black bars, the picture's aspect kept.
      const VkClearColorValue black{};
      const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
      vkCmdClearColorImage(cmd, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &black, 1, &range);
      ImageBarrier(vk13, cmd, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    }
    const bool same = m_extent.width == m_desc.Width && m_extent.height == m_desc.Height;
    vkCmdBlitImage(cmd, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                   &blit, same ? VK_FILTER_NEAREST : VK_FILTER_LINEAR);
    if (m_standIn.image) {
      ImageBarrier(vk13, cmd, m_standIn.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
      ImageBarrier(vk13, cmd, m_images[image], VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
      CopyWhole(cmd, m_standIn.image, m_images[image], m_extent);
    }
    VkImageLayout layout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    if (rgba) {
      ImageBarrier(vk13, cmd, m_images[image], layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
      layout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
      CopyToHost(cmd, m_images[image], readBack.buffer);
    }
    ImageBarrier(vk13, cmd, m_images[image], layout, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);

    hr = ctx->Submit(acquire, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, m_renderDone[image]);
    if (rgba) {
      m_device->WaitIdle();  // the buffer goes at the end of this call
      if (SUCCEEDED(hr)) Decode(static_cast<const uint8_t*>(readBack.memory.mapped), rgba);
    }
    if (FAILED(hr)) return hr;
    VkPresentInfoKHR pi{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    pi.waitSemaphoreCount = 1;
    pi.pWaitSemaphores = &m_renderDone[image];
    pi.swapchainCount = 1;
    pi.pSwapchains = &m_swapchain;
    pi.pImageIndices = &image;
    r = vkQueuePresentKHR(m_device->queue(), &pi);
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) {
      m_outOfDate = true;
      return S_OK;
    }
    return m_device->Check(r);
  }

  // The first candidate of the allowed kinds that the surface offers in the sRGB colour
  // space (the one display values are meant for) and that we can present into: by a
  // blit, or by a blit into a stand-in that the driver can blit into and a copy.
  HRESULT ChooseSurfaceFormat() {
    VkPhysicalDevice pd = m_device->vkPhysical();
    uint32_t n = 0;
    HRESULT hr = m_device->Check(vkGetPhysicalDeviceSurfaceFormatsKHR(pd, m_surface, &n, nullptr));
    if (FAILED(hr)) return hr;
    std::vector<VkSurfaceFormatKHR> formats(n);
    if (FAILED(hr = m_device->Check(vkGetPhysicalDeviceSurfaceFormatsKHR(pd, m_surface, &n, formats.data()))))
      return hr;
    formats.resize(n);
    constexpr VkFormatFeatureFlags kBlitSource = VK_FORMAT_FEATURE_BLIT_SRC_BIT |
                                                 VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT |
                                                 VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
    constexpr VkFormatFeatureFlags kStandIn = VK_FORMAT_FEATURE_BLIT_DST_BIT | VK_FORMAT_FEATURE_TRANSFER_SRC_BIT;
    for (const SurfaceCandidate& c : kSurfaceCandidates) {
      if (!(m_desc.SurfaceKinds & c.kind)) continue;
      const bool offered = std::any_of(formats.begin(), formats.end(), [&](const VkSurfaceFormatKHR& f) {
        return f.format == c.format && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
      });
      if (!offered) continue;
      PresentPath path;
      bool bSwapped = false;
      if (!HasOptimalFeatures(pd, c.format, VK_FORMAT_FEATURE_BLIT_DST_BIT)) {
        if (!HasOptimalFeatures(pd, c.format, VK_FORMAT_FEATURE_TRANSFER_DST_BIT)) continue;
        const StandIn* standIn = std::find_if(std::begin(kStandIns), std::end(kStandIns), [&](const StandIn& s) {
          return s.window == c.format && HasOptimalFeatures(pd, s.standIn, kStandIn);
        });
        if (standIn == std::end(kStandIns)) continue;
        path.standIn = standIn->standIn;
        bSwapped = standIn->bSwapped;
      }
      path.stage = StageFormat(c.kind == SURFACE_KIND_SRGB8, bSwapped);
      if (path.stage != VK_FORMAT_UNDEFINED && !HasOptimalFeatures(pd, path.stage, kBlitSource)) continue;
      m_chosen = &c;
      m_path = path;
      return S_OK;
    }
    return DXGI_ERROR_UNSUPPORTED;
  }

  void CopyToHost(VkCommandBuffer cmd, VkImage image, VkBuffer buffer) const {
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {m_extent.width, m_extent.height, 1};
    vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer, 1, &region);
    HostReadBarrier(m_device->vk13(), cmd);
  }

  // Tightly packed window-image texels to RGBA8, each channel rounded to 8 bits.
  void Decode(const uint8_t* texels, std::vector<uint8_t>* rgba) const {
    const SurfaceCandidate& f = *m_chosen;
    const uint32_t max = (1u << f.bits) - 1;
    auto Channel = [&](uint32_t texel, uint32_t shift) {
      return static_cast<uint8_t>((((texel >> shift) & max) * 255 + max / 2) / max);
    };
    const size_t count = size_t{m_extent.width} * m_extent.height;
    rgba->resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
      uint32_t texel = 0;
      for (uint32_t b = 0; b < f.bytes; ++b) texel |= uint32_t{texels[i * f.bytes + b]} << (8 * b);
      uint8_t* out = &(*rgba)[i * 4];
      out[0] = Channel(texel, f.red);
      out[1] = Channel(texel, f.green);
      out[2] = Channel(texel, f.blue);
      out[3] = 255;
    }
  }

  VkPresentModeKHR ChooseMode(uint32_t syncInterval) const {
    if (syncInterval > 0) return VK_PRESENT_MODE_FIFO_KHR;
    for (VkPresentModeKHR want : {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR})
      if (std::find(m_modes.begin(), m_modes.end(), want) != m_modes.end()) return want;
    return VK_PRESENT_MODE_FIFO_KHR;
  }

  // The window's drawable size in pixels (0 x 0 while it has none).
  VkExtent2D DrawableExtent() const {
    int width = 0, height = 0;
    SDL_Vulkan_GetDrawableSize(m_window, &width, &height);
    return {static_cast<uint32_t>(std::max(width, 0)), static_cast<uint32_t>(std::max(height, 0))};
  }

  void DestroySwapchain() {
    VkDevice dev = m_device->vkDevice();
    for (VkSemaphore s : m_renderDone) vkDestroySemaphore(dev, s, nullptr);
    m_renderDone.clear();
    m_images.clear();
    DestroyPlainImage(m_device, &m_standIn);
    if (m_swapchain) vkDestroySwapchainKHR(dev, m_swapchain, nullptr);
    m_swapchain = VK_NULL_HANDLE;
  }

  HRESULT Recreate(VkPresentModeKHR mode) {
    m_device->WaitIdle();
    DestroySwapchain();
    m_outOfDate = false;
    VkPhysicalDevice pd = m_device->vkPhysical();
    VkSurfaceCapabilitiesKHR caps;
    HRESULT hr = m_device->Check(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(pd, m_surface, &caps));
    if (FAILED(hr)) return hr;
    m_extent = caps.currentExtent;
    // Wayland leaves the size to the client: the window's own size in pixels, which on a
    // scaled output or in emulated full screen is not the picture's.
    m_sizeFromWindow = m_extent.width == 0xFFFFFFFFu;
    if (m_sizeFromWindow) {
      const VkExtent2D drawable = m_drawable = DrawableExtent();
      m_extent.width = std::clamp(drawable.width, caps.minImageExtent.width, caps.maxImageExtent.width);
      m_extent.height = std::clamp(drawable.height, caps.minImageExtent.height, caps.maxImageExtent.height);
      if (drawable.width == 0 || drawable.height == 0) m_extent = {};
    }
    if (m_extent.width == 0 || m_extent.height == 0) return S_OK;  // minimised: nothing to show
    if (!(caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT)) return DXGI_ERROR_UNSUPPORTED;

    uint32_t n = 0;
    uint32_t count = std::max(caps.minImageCount, 2u);
    if (caps.maxImageCount) count = std::min(count, caps.maxImageCount);
    VkSwapchainCreateInfoKHR ci{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    ci.surface = m_surface;
    ci.minImageCount = count;
    ci.imageFormat = m_chosen->format;
    ci.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    ci.imageExtent = m_extent;
    ci.imageArrayLayers = 1;
    // Readable where the surface allows, for PresentAndReadBack.
    m_readable = (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0;
    ci.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | (m_readable ? VK_IMAGE_USAGE_TRANSFER_SRC_BIT : 0);
    ci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ci.preTransform = caps.currentTransform;
    ci.compositeAlpha = (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                            ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                            : static_cast<VkCompositeAlphaFlagBitsKHR>(caps.supportedCompositeAlpha &
                                                                       (~caps.supportedCompositeAlpha + 1));
    ci.presentMode = mode;
    ci.clipped = VK_TRUE;
    if (FAILED(hr = m_device->Check(vkCreateSwapchainKHR(m_device->vkDevice(), &ci, nullptr, &m_swapchain))))
      return hr;
    m_mode = mode;
    if (m_path.standIn != VK_FORMAT_UNDEFINED &&
        FAILED(hr = CreatePlainImage(m_device, m_path.standIn, m_extent, &m_standIn)))
      return hr;
    vkGetSwapchainImagesKHR(m_device->vkDevice(), m_swapchain, &n, nullptr);
    m_images.resize(n);
    vkGetSwapchainImagesKHR(m_device->vkDevice(), m_swapchain, &n, m_images.data());
    VkSemaphoreCreateInfo sci{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    m_renderDone.assign(n, VK_NULL_HANDLE);
    for (VkSemaphore& s : m_renderDone)
      if (FAILED(hr = m_device->Check(vkCreateSemaphore(m_device->vkDevice(), &sci, nullptr, &s)))) return hr;
    return S_OK;
  }

  DeviceImpl* m_device;
  SwapChainDesc m_desc;
  TextureImpl* m_buffer = nullptr;
  SDL_Window* m_window = nullptr;
  VkSurfaceKHR m_surface = VK_NULL_HANDLE;
  bool m_sizeFromWindow = false;  // the surface leaves the extent to us
  VkExtent2D m_drawable{};        // the window's size the swap chain was made for, then
  const SurfaceCandidate* m_chosen = nullptr;  // the window images' format
  bool m_readable = false;
  PresentPath m_path;
  PlainImage m_stage;    // buffer 0's size, when m_path has a stage
  PlainImage m_standIn;  // the window image's size, when m_path has a stand-in
  VkSwapchainKHR m_swapchain = VK_NULL_HANDLE;
  VkExtent2D m_extent{};
  VkPresentModeKHR m_mode = VK_PRESENT_MODE_FIFO_KHR;
  std::vector<VkPresentModeKHR> m_modes;
  std::vector<VkImage> m_images;
  std::vector<VkSemaphore> m_renderDone;
  VkSemaphore m_acquire[kAcquireSemaphores] = {};
  uint32_t m_acquireIndex = 0;
  bool m_outOfDate = false;
  bool m_fullscreen = false;
  std::function<HRESULT(bool)> m_handler;
};

HRESULT DeviceImpl::CreateSwapChain(SDL_Window* window, const SwapChainDesc& desc, SwapChain** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!window) return E_INVALIDARG;
  if (m_lost) return DXGI_ERROR_DEVICE_REMOVED;
  if (desc.Width == 0 || desc.Height == 0 || desc.Format != FORMAT_R8G8B8A8_UNORM) return E_INVALIDARG;
  if (!(desc.SurfaceKinds & SURFACE_KIND_ALL)) return E_INVALIDARG;
  auto* sc = new SwapChainImpl(this, desc);
  HRESULT hr = sc->Init(window);
  if (FAILED(hr)) {
    sc->Release();
    return hr;
  }
  *out = sc;
  return S_OK;
}

HRESULT DeviceImpl::CreateHeadlessSwapChain(const SwapChainDesc& desc, SwapChain** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (m_lost) return DXGI_ERROR_DEVICE_REMOVED;
  if (desc.Width == 0 || desc.Height == 0 || desc.Format != FORMAT_R8G8B8A8_UNORM) return E_INVALIDARG;
  auto* sc = new SwapChainImpl(this, desc);
  HRESULT hr = sc->Init(nullptr);
  if (FAILED(hr)) {
    sc->Release();
    return hr;
  }
  *out = sc;
  return S_OK;
}

void ContextImpl::CountPresent(uint64_t swapChainId) {
  ++m_counters.Presents;
  if (TraceEntry* e = Trace(Call::Present)) {
    e->count = 1;
    e->objects[0] = swapChainId;
  }
}

}  // namespace gpu::vk
