// Which adapter renders: the choice over what the adapters offer, and the adapter named
// for it being the one a created device uses.
#include "gpu_fixture.h"

namespace gpu_test {
namespace {

TEST(AdapterChoice, FirstSuitableHardwareAdapterElseFirstSuitableCpuOne) {
  using C = gpu::AdapterCandidate;
  // The first flag says whether the adapter is suitable, the second whether it is a CPU one.
  const C hardware{true, false};
  const C cpu{true, true};
  const C unsuitableHardware{false, false};
  const C unsuitableCpu{false, true};
  struct Case {
    const char* name;
    std::vector<C> candidates;
    // Index into candidates, or -1 when none is suitable.
    int chosen;
  };
  // List order counts only within a kind. In "mixed", the suitable CPU at 0 loses to hardware: 1
  // is unsuitable, so 3 is the first that qualifies, and 5 comes too late.
  const Case cases[] = {
      {"no adapters", {}, -1},
      {"only the CPU", {cpu}, 0},
      {"the CPU listed before hardware", {cpu, hardware}, 1},
      {"hardware that cannot run the demo", {unsuitableHardware, cpu}, 1},
      {"nothing suitable", {unsuitableHardware, unsuitableCpu}, -1},
      {"the first of two CPU adapters that works", {unsuitableCpu, cpu, cpu}, 1},
      {"the first of two hardware adapters", {hardware, hardware}, 0},
      {"mixed", {cpu, unsuitableHardware, unsuitableCpu, hardware, cpu, hardware}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(gpu::ChooseAdapter(c.candidates), c.chosen) << c.name;
}

class AdapterTest : public GpuTest {};

TEST_F(AdapterTest, ThePreferredAdapterIsTheOneADeviceRendersOn) {
  gpu::AdapterInfo preferred;
  // This query is given no device, so its answer has to agree with the choice made when the
  // fixture created one.
  ASSERT_EQ(gpu::GetPreferredAdapterInfo(&preferred), S_OK);
  const gpu::AdapterInfo& used = device->GetAdapterInfo();
  // Without this, two empty descriptions would compare equal below and prove nothing.
  EXPECT_FALSE(preferred.Description.empty());
  EXPECT_EQ(preferred.Description, used.Description);
  EXPECT_EQ(preferred.VendorId, used.VendorId);
  EXPECT_EQ(preferred.DeviceId, used.DeviceId);
  EXPECT_EQ(preferred.Software, used.Software);
  EXPECT_EQ(preferred.DedicatedVideoMemory, used.DedicatedVideoMemory);
  EXPECT_EQ(gpu::GetPreferredAdapterInfo(nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace gpu_test
