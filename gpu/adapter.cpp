/*
 * Scans candidates once, stopping at the first suitable hardware entry and otherwise falling back
 * on the earliest suitable software one.
 */
#include "gpu/device.h"

namespace gpu {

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
