// Swap chains: our own R8G8B8A8 buffer 0, blitted at Present into the window's image
// (X11 surfaces offer only B8G8R8A8, which the blit converts to); headless ones only
// complete the frame.
#include <SDL_vulkan.h>

#include <algorithm>
#include <vector>

#include "gpu/vulkan/vk_context.h"

namespace gpu::vk {

namespace {
constexpr uint32_t kAcquireSemaphores = ContextImpl::kFramesInFlight + 1;
}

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

    if (!m_device->caps().swapchain) return DXGI_ERROR_UNSUPPORTED;
    if (!SDL_Vulkan_CreateSurface(window, m_device->vkInstance(), &m_surface)) return DXGI_ERROR_UNSUPPORTED;
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(m_device->vkPhysical(), m_device->queueFamily(), m_surface, &supported);
    if (!supported) return DXGI_ERROR_UNSUPPORTED;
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

  HRESULT Present(uint32_t syncInterval, uint32_t) override {
    ContextImpl* ctx = m_device->context();
    ctx->CountPresent(GetId());
    if (m_device->lost()) return DXGI_ERROR_DEVICE_REMOVED;
    if (!m_surface) return ctx->Submit(VK_NULL_HANDLE, 0, VK_NULL_HANDLE);

    const VkPresentModeKHR mode = ChooseMode(syncInterval);
    HRESULT hr = S_OK;
    if (!m_swapchain || mode != m_mode || m_outOfDate) hr = Recreate(mode);
    if (FAILED(hr) || !m_swapchain) return FAILED(hr) ? hr : ctx->Submit(VK_NULL_HANDLE, 0, VK_NULL_HANDLE);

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

    ctx->EndRendering();
    ctx->Transition(m_buffer, 0, 1, 0, 1, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    VkCommandBuffer cmd = ctx->cmd();
    VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    b.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = m_images[image];
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dep.imageMemoryBarrierCount = 1;
    dep.pImageMemoryBarriers = &b;
    vkCmdPipelineBarrier2(cmd, &dep);

    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.srcOffsets[1] = {static_cast<int32_t>(m_desc.Width), static_cast<int32_t>(m_desc.Height), 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.dstOffsets[1] = {static_cast<int32_t>(m_extent.width), static_cast<int32_t>(m_extent.height), 1};
    const bool same = m_extent.width == m_desc.Width && m_extent.height == m_desc.Height;
    vkCmdBlitImage(cmd, m_buffer->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, m_images[image],
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, same ? VK_FILTER_NEAREST : VK_FILTER_LINEAR);

    b.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    b.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    b.dstStageMask = VK_PIPELINE_STAGE_2_NONE;
    b.dstAccessMask = 0;
    vkCmdPipelineBarrier2(cmd, &dep);

    hr = ctx->Submit(acquire, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, m_renderDone[image]);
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

private:
  VkPresentModeKHR ChooseMode(uint32_t syncInterval) const {
    if (syncInterval > 0) return VK_PRESENT_MODE_FIFO_KHR;
    for (VkPresentModeKHR want : {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR})
      if (std::find(m_modes.begin(), m_modes.end(), want) != m_modes.end()) return want;
    return VK_PRESENT_MODE_FIFO_KHR;
  }

  void DestroySwapchain() {
    VkDevice dev = m_device->vkDevice();
    for (VkSemaphore s : m_renderDone) vkDestroySemaphore(dev, s, nullptr);
    m_renderDone.clear();
    m_images.clear();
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
    if (m_extent.width == 0xFFFFFFFFu) m_extent = {m_desc.Width, m_desc.Height};
    if (m_extent.width == 0 || m_extent.height == 0) return S_OK;  // minimised: nothing to show
    if (!(caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT)) return DXGI_ERROR_UNSUPPORTED;

    uint32_t n = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(pd, m_surface, &n, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(n);
    vkGetPhysicalDeviceSurfaceFormatsKHR(pd, m_surface, &n, formats.data());
    // UNORM, never SRGB: the buffer holds display values already.
    VkSurfaceFormatKHR chosen{VK_FORMAT_UNDEFINED, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    for (VkFormat want : {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM})
      for (const auto& f : formats)
        if (chosen.format == VK_FORMAT_UNDEFINED && f.format == want) chosen = f;
    if (chosen.format == VK_FORMAT_UNDEFINED) return DXGI_ERROR_UNSUPPORTED;

    uint32_t count = std::max(caps.minImageCount, 2u);
    if (caps.maxImageCount) count = std::min(count, caps.maxImageCount);
    VkSwapchainCreateInfoKHR ci{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    ci.surface = m_surface;
    ci.minImageCount = count;
    ci.imageFormat = chosen.format;
    ci.imageColorSpace = chosen.colorSpace;
    ci.imageExtent = m_extent;
    ci.imageArrayLayers = 1;
    ci.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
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
  VkSurfaceKHR m_surface = VK_NULL_HANDLE;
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
