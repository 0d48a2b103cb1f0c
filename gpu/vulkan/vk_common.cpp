/*
 * Translates between the API's result codes and formats and Vulkan's, and resolves the device
 * functions the backend calls through a table. Format queries build on each other: an API format
 * becomes a Vulkan format, whose aspect bits then tell whether it has stencil. The function table
 * must be loaded before a barrier is recorded through it.
 */
#include "gpu/vulkan/vk_common.h"

namespace gpu::vk {

// Positive status codes such as VK_SUBOPTIMAL_KHR, VK_TIMEOUT and VK_NOT_READY also reach the
// default and become E_FAIL, so a caller that tolerates them must test the VkResult first.
HRESULT ToHResult(VkResult result) {
  switch (result) {
    case VK_SUCCESS: return S_OK;
    case VK_ERROR_OUT_OF_HOST_MEMORY:
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
    case VK_ERROR_OUT_OF_POOL_MEMORY:
    case VK_ERROR_TOO_MANY_OBJECTS:
      return E_OUTOFMEMORY;
    case VK_ERROR_DEVICE_LOST: return DXGI_ERROR_DEVICE_REMOVED;
    case VK_ERROR_FEATURE_NOT_PRESENT:
    case VK_ERROR_FORMAT_NOT_SUPPORTED:
    case VK_ERROR_EXTENSION_NOT_PRESENT:
    case VK_ERROR_LAYER_NOT_PRESENT:
    case VK_ERROR_INCOMPATIBLE_DRIVER:
      return DXGI_ERROR_UNSUPPORTED;
    default: return E_FAIL;
  }
}

VkFormat ToVkFormat(FORMAT format, VkFormat depthFormat) {
  switch (format) {
    case FORMAT_R32G32B32A32_FLOAT: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case FORMAT_R32G32B32A32_UINT: return VK_FORMAT_R32G32B32A32_UINT;
    case FORMAT_R32G32B32_FLOAT: return VK_FORMAT_R32G32B32_SFLOAT;
    case FORMAT_R16G16B16A16_FLOAT: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case FORMAT_R32G32_FLOAT: return VK_FORMAT_R32G32_SFLOAT;
    case FORMAT_R8G8B8A8_UNORM: return VK_FORMAT_R8G8B8A8_UNORM;
    case FORMAT_B8G8R8A8_UNORM: return VK_FORMAT_B8G8R8A8_UNORM;
    case FORMAT_R32_FLOAT: return VK_FORMAT_R32_SFLOAT;
    case FORMAT_R32_UINT: return VK_FORMAT_R32_UINT;
    case FORMAT_R16_UINT: return VK_FORMAT_R16_UINT;
    // The one case that depends on the device: with depthFormat VK_FORMAT_D32_SFLOAT_S8_UINT, this
    // returns that format, and AspectOf then reports depth and stencil.
    case FORMAT_D24_UNORM_S8_UINT: return depthFormat;
    case FORMAT_UNKNOWN: break;
  }
  return VK_FORMAT_UNDEFINED;
}

VkImageAspectFlags AspectOf(VkFormat format) {
  switch (format) {
    case VK_FORMAT_D24_UNORM_S8_UINT:
    case VK_FORMAT_D32_SFLOAT_S8_UINT:
      return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    case VK_FORMAT_D32_SFLOAT:
    case VK_FORMAT_X8_D24_UNORM_PACK32:
      return VK_IMAGE_ASPECT_DEPTH_BIT;
    // Whatever is not listed above counts as colour, VK_FORMAT_UNDEFINED included, so a new depth
    // format needs its own case.
    default:
      return VK_IMAGE_ASPECT_COLOR_BIT;
  }
}

bool HasStencil(VkFormat format) {
  return (AspectOf(format) & VK_IMAGE_ASPECT_STENCIL_BIT) != 0;
}

bool Vk13Functions::Load(VkDevice device, bool core13) {
  // The extension functions are aliases with the same signatures as the core ones, so one pointer
  // type serves both names.
  auto get = [&](const char* core, const char* extension) {
    return vkGetDeviceProcAddr(device, core13 ? core : extension);
  };
  CmdBeginRendering = reinterpret_cast<PFN_vkCmdBeginRendering>(get("vkCmdBeginRendering", "vkCmdBeginRenderingKHR"));
  CmdEndRendering = reinterpret_cast<PFN_vkCmdEndRendering>(get("vkCmdEndRendering", "vkCmdEndRenderingKHR"));
  CmdPipelineBarrier2 =
      reinterpret_cast<PFN_vkCmdPipelineBarrier2>(get("vkCmdPipelineBarrier2", "vkCmdPipelineBarrier2KHR"));
  QueueSubmit2 = reinterpret_cast<PFN_vkQueueSubmit2>(get("vkQueueSubmit2", "vkQueueSubmit2KHR"));
  CmdBindVertexBuffers2 =
      reinterpret_cast<PFN_vkCmdBindVertexBuffers2>(get("vkCmdBindVertexBuffers2", "vkCmdBindVertexBuffers2EXT"));
  // After a false return some pointers may be set and others null.
  return CmdBeginRendering && CmdEndRendering && CmdPipelineBarrier2 && QueueSubmit2 && CmdBindVertexBuffers2;
}

void HostReadBarrier(const Vk13Functions& vk, VkCommandBuffer cmd) {
  VkMemoryBarrier2 mb{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
  // Covers copy commands only; blits, resolves and clears are separate stages. The host must still
  // wait for the commands to finish before reading.
  mb.srcStageMask = VK_PIPELINE_STAGE_2_COPY_BIT;
  mb.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
  mb.dstStageMask = VK_PIPELINE_STAGE_2_HOST_BIT;
  mb.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT;
  VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  dep.memoryBarrierCount = 1;
  dep.pMemoryBarriers = &mb;
  vk.CmdPipelineBarrier2(cmd, &dep);
}

}  // namespace gpu::vk
