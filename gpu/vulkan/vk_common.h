#pragma once
// Shared helpers of the Vulkan backend. Only files of gpu/vulkan/ include this.
#include <vulkan/vulkan.h>

#include <string>

#include "core/sysResult.h"
#include "gpu/formats.h"

namespace gpu::vk {

// Result codes at the API boundary: lost device and memory exhaustion keep their meaning.
HRESULT ToHResult(VkResult result);

// The Vulkan format of an API format; depth maps to the device's chosen depth format.
VkFormat ToVkFormat(FORMAT format, VkFormat depthFormat);

// Aspect bits of a Vulkan format (colour, depth, depth + stencil).
VkImageAspectFlags AspectOf(VkFormat format);

// Whether a format carries a stencil aspect.
bool HasStencil(VkFormat format);

// Every stage the backend records work in. Barriers name these rather than ALL_COMMANDS:
// the same order for what we record, and a scope that drivers and tools can read.
constexpr VkPipelineStageFlags2 kEveryStage =
    VK_PIPELINE_STAGE_2_VERTEX_INPUT_BIT | VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT |
    VK_PIPELINE_STAGE_2_GEOMETRY_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT |
    VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT |
    VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT |
    VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;

// The entry points of what Vulkan 1.3 took into its core: the core ones on a 1.3 device,
// the extensions' on a 1.2 one (there the loader's core names reach no driver function).
struct Vk13Functions {
  PFN_vkCmdBeginRendering CmdBeginRendering = nullptr;
  PFN_vkCmdEndRendering CmdEndRendering = nullptr;
  PFN_vkCmdPipelineBarrier2 CmdPipelineBarrier2 = nullptr;
  PFN_vkQueueSubmit2 QueueSubmit2 = nullptr;
  PFN_vkCmdBindVertexBuffers2 CmdBindVertexBuffers2 = nullptr;
  // Resolves every entry on `device`; false when one is missing.
  bool Load(VkDevice device, bool core13);
};

// Makes what the copies recorded so far wrote visible to host reads once the commands complete.
void HostReadBarrier(const Vk13Functions& vk, VkCommandBuffer cmd);

// Where an instance's validation messages go; they may come from any thread.
class ValidationSink {
public:
  virtual void AddValidationMessage(std::string message) = 0;

protected:
  ~ValidationSink() = default;
};

}  // namespace gpu::vk
