// Which adapter renders: the choice over what the adapters offer, and the adapter named
// for it being the one a created device uses.
#include "gpu_fixture.h"

namespace gpu_test {
namespace {

// Checks adapter selection in three stages: ranking candidates already judged suitable or not,
// judging a single offer against the requirements, and comparing the preferred adapter with the
// one a live device reports. The first two run on hand-built data through gpu::ChooseAdapter and
// gpu::CheckAdapter, so they need no device and can describe adapters the machine lacks. Both walk
// a table of named cases with non-fatal expectations, so one failing row doesn't hide the rest.
// The last stage uses the fixture's device.
TEST(AdapterChoice, FirstSuitableHardwareAdapterElseFirstSuitableCpuOne) {
  using C = gpu::AdapterCandidate;
  // The first flag says the adapter is suitable, the second that it is a CPU one.
  const C hardware{true, false};
  const C cpu{true, true};
  const C unsuitableHardware{false, false};
  const C unsuitableCpu{false, true};
  struct Case {
    const char* name;
    std::vector<C> candidates;
    // Index into candidates as listed, unsuitable entries included, or -1 when none will do.
    int chosen;
  };
  // In "mixed", index 0 is a suitable CPU, 1 and 2 are unsuitable, and 3 is the first suitable
  // hardware, so 3 wins over both the earlier CPU and the equal hardware at 5.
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

// Offers modelled on the profiles kit's reports (tools/gpu-profiles): each refused for
// what it lacks, named in the reason, and a 1.2 driver with the extensions taken in.
TEST(AdapterCheck, EachMissingRequirementIsNamed) {
  // Vulkan's packing of a version: 1.2.175 becomes 4194304 + 8192 + 175 = 4202671.
  auto version = [](uint32_t major, uint32_t minor, uint32_t patch) { return major << 22 | minor << 12 | patch; };
  // The baseline that meets every requirement; the other offers are copies of it, direct or
  // indirect, so a field they don't touch keeps its passing value.
  gpu::AdapterOffer rtx3060ti;
  rtx3060ti.Name = "NVIDIA GeForce RTX 3060 Ti";
  rtx3060ti.ApiVersion = version(1, 3, 224);
  rtx3060ti.Extensions = {"VK_KHR_push_descriptor", "VK_EXT_robustness2", "VK_KHR_swapchain"};
  rtx3060ti.DynamicRendering = rtx3060ti.Synchronization2 = rtx3060ti.ExtendedDynamicState = true;
  rtx3060ti.NullDescriptor = rtx3060ti.GeometryShader = rtx3060ti.GraphicsComputeQueue = true;
  // Exactly the 1024 that the refusal texts ask for, so accepting this offer also shows that the
  // limit is inclusive.
  rtx3060ti.MaxComputeWorkGroupInvocations = 1024;
  rtx3060ti.MaxComputeWorkGroupSize[0] = rtx3060ti.MaxComputeWorkGroupSize[1] = 1024;
  rtx3060ti.MaxComputeWorkGroupSize[2] = 64;

  // The GTX 660's driver 470: Vulkan 1.2 with synchronization2 but not dynamic rendering.
  gpu::AdapterOffer gtx660 = rtx3060ti;
  gtx660.ApiVersion = version(1, 2, 175);
  gtx660.DynamicRendering = false;
  // Above the minimum; plus12 inherits this value and is still accepted.
  gtx660.MaxComputeWorkGroupInvocations = 1536;
  gtx660.Extensions.insert(gtx660.Extensions.end(), {"VK_KHR_synchronization2", "VK_EXT_extended_dynamic_state"});
  // HD 520 and Bonaire on 2021's Mesa: neither.
  gpu::AdapterOffer hd520 = gtx660;
  hd520.ApiVersion = version(1, 2, 168);
  hd520.Synchronization2 = false;
  // Replaces the inherited list instead of adding to it, which drops VK_KHR_synchronization2 along
  // with its feature flag.
  hd520.Extensions = {"VK_KHR_push_descriptor", "VK_EXT_robustness2", "VK_EXT_extended_dynamic_state"};
  // The kit's GTX 660 "plus12": still 1.2, with the extensions 1.3 took in.
  gpu::AdapterOffer plus12 = gtx660;
  // Below 1.3 both the feature flag and the extension name are set; the case with
  // ExtendedDynamicState off shows that a listed extension alone isn't enough.
  plus12.DynamicRendering = true;
  plus12.Extensions.push_back("VK_KHR_dynamic_rendering");

  struct Case {
    const char* name;
    gpu::AdapterOffer offer;
    bool suitable;
    bool core13;
    // The whole expected text, so wording, order and separators all count; empty for an accepted
    // offer.
    const char* reason;
  };
  // Takes the offer by value, so a change stays within its own row and the shared offers remain
  // intact for later ones.
  auto with = [&](gpu::AdapterOffer o, auto change) {
    change(o);
    return o;
  };
  using O = gpu::AdapterOffer;
  const Case cases[] = {
      {"Vulkan 1.3", rtx3060ti, true, true, ""},
      {"Vulkan 1.2 with the extensions", plus12, true, false, ""},
      {"Vulkan 1.2 without dynamic rendering", gtx660, false, false,
       "Vulkan 1.2.175 without VK_KHR_dynamic_rendering"},
      {"Vulkan 1.2 without dynamic rendering and synchronization2", hd520, false, false,
       "Vulkan 1.2.168 without VK_KHR_dynamic_rendering, VK_KHR_synchronization2"},
      {"Vulkan 1.2 with an extension whose feature is off",
       with(plus12, [](O& o) { o.ExtendedDynamicState = false; }), false, false,
       "Vulkan 1.2.175 without VK_EXT_extended_dynamic_state"},
      {"Vulkan 1.1", with(rtx3060ti, [&](O& o) { o.ApiVersion = version(1, 1, 126); }), false, false,
       "not Vulkan 1.3 or 1.2 (1.1.126)"},
      {"no push descriptors", with(rtx3060ti, [](O& o) { o.Extensions = {"VK_EXT_robustness2"}; }), false, true,
       "no VK_KHR_push_descriptor"},
      {"no robustness2", with(rtx3060ti, [](O& o) { o.Extensions = {"VK_KHR_push_descriptor"}; }), false, true,
       "no VK_EXT_robustness2"},
      {"robustness2 without null descriptors", with(rtx3060ti, [](O& o) { o.NullDescriptor = false; }), false, true,
       "no null descriptors"},
      {"no geometry shaders", with(rtx3060ti, [](O& o) { o.GeometryShader = false; }), false, true,
       "no geometry shaders"},
      {"the roadmap's 256 threads a group", with(rtx3060ti, [](O& o) { o.MaxComputeWorkGroupInvocations = 256; }),
       false, true, "compute groups of at most 256 threads (1024 needed)"},
      {"enough threads, too narrow", with(rtx3060ti, [](O& o) { o.MaxComputeWorkGroupSize[0] = 512; }), false, true,
       "compute groups at most 512 wide (1024 needed)"},
      {"no graphics and compute queue", with(rtx3060ti, [](O& o) { o.GraphicsComputeQueue = false; }), false, true,
       "no queue for graphics and compute"},
      {"everything at once",
       with(hd520,
            [](O& o) {
              // NullDescriptor stays true and the group width stays 1024, which is why the
              // expected text mentions neither.
              o.Extensions = {};
              o.ExtendedDynamicState = o.GeometryShader = o.GraphicsComputeQueue = false;
              o.MaxComputeWorkGroupInvocations = 128;
            }),
       false, false,
       "Vulkan 1.2.168 without VK_KHR_dynamic_rendering, VK_KHR_synchronization2, VK_EXT_extended_dynamic_state; "
       "no VK_KHR_push_descriptor; no VK_EXT_robustness2; no geometry shaders; compute groups of at most 128 "
       "threads (1024 needed); no queue for graphics and compute"},
  };
  for (const Case& c : cases) {
    const gpu::AdapterVerdict v = gpu::CheckAdapter(c.offer);
    EXPECT_EQ(v.Suitable, c.suitable) << c.name;
    EXPECT_EQ(v.Reason, c.reason) << c.name;
    // Core13 is compared for accepted offers only; in refused rows the core13 column isn't
    // checked.
    if (c.suitable) {
      EXPECT_EQ(v.Core13, c.core13) << c.name;
    }
  }
}

class AdapterTest : public GpuTest {};

TEST_F(AdapterTest, ThePreferredAdapterIsTheOneADeviceRendersOn) {
  gpu::AdapterInfo preferred;
  // Fatal on failure, because the comparisons below read what this call fills in.
  ASSERT_EQ(gpu::GetPreferredAdapterInfo(&preferred), S_OK);
  const gpu::AdapterInfo& used = device->GetAdapterInfo();
  // Keeps the next comparison from passing on two empty descriptions.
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
