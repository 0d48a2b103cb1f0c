/*
 * Judges whether a Vulkan adapter meets the renderer's needs and picks one from a list of
 * candidates. CheckAdapter collects a reason for each requirement an offer fails instead of
 * stopping at the first, and an adapter is suitable exactly when no reason was collected.
 * ChooseAdapter then goes by the candidates' suitability and software flags alone. Neither
 * function keeps state between calls.
 */
#include <algorithm>
#include <string>

#include "gpu/device.h"

namespace gpu {

namespace {

// The patch field stays 0, so a >= test accepts any patch release: 1.3 is 0x403000 and 1.3.5 is
// 0x403005.
constexpr uint32_t Version(uint32_t major, uint32_t minor) { return major << 22 | minor << 12; }

// The 0x7F mask drops the variant bits that Vulkan keeps above the major number.
std::string VersionText(uint32_t v) {
  return std::to_string(v >> 22 & 0x7F) + "." + std::to_string(v >> 12 & 0x3FF) + "." + std::to_string(v & 0xFFF);
}

bool Offers(const AdapterOffer& offer, const char* extension) {
  return std::find(offer.Extensions.begin(), offer.Extensions.end(), extension) != offer.Extensions.end();
}

// The largest group a compute shader of the demo uses (particlecurl_CS), as D3D11
// guarantees it; Vulkan guarantees only 128.
constexpr uint32_t kComputeGroupThreads = 1024;

}  // namespace

AdapterVerdict CheckAdapter(const AdapterOffer& offer) {
  AdapterVerdict verdict;
  std::string why;
  auto add = [&](const std::string& reason) { why += (why.empty() ? "" : "; ") + reason; };

  verdict.Core13 = offer.ApiVersion >= Version(1, 3);
  if (offer.ApiVersion < Version(1, 2)) {
    add("not Vulkan 1.3 or 1.2 (" + VersionText(offer.ApiVersion) + ")");
  } else if (!verdict.Core13) {
    // What 1.3 took into its core, as a 1.2 driver may offer it.
    std::string missing;
    // An extension counts only when the driver both lists its name and reports its feature; either
    // one alone leaves it in the missing list.
    const struct {
      const char* name;
      bool feature;
    } needs[] = {{"VK_KHR_dynamic_rendering", offer.DynamicRendering},
                 {"VK_KHR_synchronization2", offer.Synchronization2},
                 {"VK_EXT_extended_dynamic_state", offer.ExtendedDynamicState}};
    for (const auto& n : needs)
      if (!Offers(offer, n.name) || !n.feature) missing += (missing.empty() ? "" : ", ") + std::string(n.name);
    if (!missing.empty()) add("Vulkan " + VersionText(offer.ApiVersion) + " without " + missing);
  } else {
    if (!offer.DynamicRendering) add("no dynamic rendering");
    if (!offer.Synchronization2) add("no synchronization2");
  }
  if (!Offers(offer, "VK_KHR_push_descriptor")) add("no VK_KHR_push_descriptor");
  if (!Offers(offer, "VK_EXT_robustness2")) add("no VK_EXT_robustness2");
  else if (!offer.NullDescriptor) add("no null descriptors");
  if (!offer.GeometryShader) add("no geometry shaders");
  // The width is looked at only once the total suffices: limits of 1024 threads and 512 wide give
  // just the width reason.
  if (offer.MaxComputeWorkGroupInvocations < kComputeGroupThreads)
    add("compute groups of at most " + std::to_string(offer.MaxComputeWorkGroupInvocations) + " threads (" +
        std::to_string(kComputeGroupThreads) + " needed)");
  else if (offer.MaxComputeWorkGroupSize[0] < kComputeGroupThreads)
    add("compute groups at most " + std::to_string(offer.MaxComputeWorkGroupSize[0]) + " wide (" +
        std::to_string(kComputeGroupThreads) + " needed)");
  if (!offer.GraphicsComputeQueue) add("no queue for graphics and compute");

  verdict.Suitable = why.empty();
  verdict.Reason = why;
  return verdict;
}

// Returns the first suitable hardware adapter, else the first suitable software one, else -1. With
// unsuitable, software and hardware candidates in that order the result is 2; without the last it
// is 1.
int ChooseAdapter(const std::vector<AdapterCandidate>& candidates) {
  int software = -1;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (!candidates[i].Suitable) continue;
    if (!candidates[i].Software) return static_cast<int>(i);
    if (software < 0) software = static_cast<int>(i);
  }
  return software;
}

}  // namespace gpu
