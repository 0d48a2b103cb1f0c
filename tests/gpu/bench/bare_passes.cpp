/*
 * Builds a headless Vulkan device, one graphics pipeline and a ring of float targets, then records
 * frames in which each pass draws into one target while sampling the one before it in the ring.
 * The constructor runs Init, which creates everything in dependency order, and a failure there
 * leaves an error text and turns Frame and Finish into no-ops. Frame picks one of two slots, waits
 * if that slot is still in flight, has Record write the commands and constants, and submits. Image
 * layouts are tracked on the CPU from pass to pass and across frames, so frames must be submitted
 * in the order they are recorded.
 */
#include "bare_passes.h"

#include <dlfcn.h>
#include <link.h>
#include <vulkan/vulkan.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace bench {

namespace {
// The shader build's register mapping: a stage's bN, tN, sN at its base + 0, 16, 32.
constexpr uint32_t kVsCb0 = 0, kPsCb0 = 128, kPsT0 = 144, kPsS0 = 160;
// Frames in flight. Each has its own command pool, fence and share of the uniform buffer, so the
// CPU can write one while the GPU still reads the other.
constexpr uint32_t kFrames = 2;
constexpr VkDeviceSize kSliceBytes = 256;  // one pass's two constant blocks, aligned

// Reads SPIR-V into 32-bit words, which gives the alignment that pCode needs. Bytes past the last
// whole word are dropped: 10 bytes give 2 words. A file that cannot be opened gives an empty
// vector, which CreatePipeline reports as an error.
std::vector<uint32_t> ReadWords(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}
// The driver stays loaded when this instance goes, as the backend keeps it: unloaded, its
// compiler would be rebuilt per instance and its allocations could not be attributed.
void PinLoadedDrivers() {
  // This walks just the libraries already mapped into the process, so it has to run once the
  // Vulkan loader has brought the drivers in.
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void*) -> int {
        const char* name = info->dlpi_name;
        // The underscore keeps the loader itself, libvulkan.so, from matching. RTLD_NOLOAD loads
        // nothing new and RTLD_NODELETE marks the resident library as permanent, so the returned
        // handle need not be kept.
        if (name && std::strstr(name, "libvulkan_")) dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        // Zero tells dl_iterate_phdr to go on to the next library; any other value would stop the
        // walk.
        return 0;
      },
      nullptr);
}
}  // namespace

// Handles start out null and are filled in as Init proceeds, which lets Destroy clean up after a
// setup that stopped halfway.
struct BarePasses::Impl {
  ChainConfig cfg;
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  uint32_t family = 0;
  VkPhysicalDeviceMemoryProperties mem{};
  PFN_vkCmdPushDescriptorSetKHR push = nullptr;

  struct Target {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    // The layout the image will have once the commands recorded so far have run. Record uses it as
    // the old layout of the next barrier, so it must change along with each barrier written.
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
  };
  std::vector<Target> targets;
  VkSampler sampler = VK_NULL_HANDLE;
  VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
  VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkBuffer uniforms = VK_NULL_HANDLE;
  VkDeviceMemory uniformMemory = VK_NULL_HANDLE;
  // Stays mapped from Init until the memory is freed; Record writes the constants through it.
  uint8_t* uniformData = nullptr;

  struct Frame {
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    // True from the submit until the fence has been waited for and reset. Without it the first use
    // of a slot would wait forever on a fence that nothing signals.
    bool pending = false;
  } frames[kFrames];
  uint32_t frameIndex = 0;

  // Bit i of `bits` says whether the resource may live in memory type i. The first such type with
  // all the wanted flags wins: with bits 0b110, type 0 is passed over even if its flags fit.
  uint32_t MemoryType(uint32_t bits, VkMemoryPropertyFlags want) const {
    for (uint32_t i = 0; i < mem.memoryTypeCount; ++i)
      if ((bits & (1u << i)) && (mem.memoryTypes[i].propertyFlags & want) == want) return i;
    return 0;
  }

  bool Init(const std::string& shaderDir, std::string* error);
  bool CreateDevice(std::string* error);
  bool CreatePipeline(const std::string& shaderDir, std::string* error);
  void Record(VkCommandBuffer cmd, VkDeviceSize uniformBase);
  void Destroy();
};

bool BarePasses::Impl::CreateDevice(std::string* error) {
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ici.pApplicationInfo = &app;
  // The comma form used throughout the setup stores the name of the failed step in *error and then
  // returns false.
  if (vkCreateInstance(&ici, nullptr, &instance) != VK_SUCCESS) return *error = "vkCreateInstance", false;
  uint32_t n = 0;
  vkEnumeratePhysicalDevices(instance, &n, nullptr);
  // Placed after the instance exists and has been asked for its devices, when the drivers are in
  // memory.
  PinLoadedDrivers();
  std::vector<VkPhysicalDevice> devices(n);
  vkEnumeratePhysicalDevices(instance, &n, devices.data());
  // The same choice as the backend on these machines: the CPU driver when present.
  for (VkPhysicalDevice pd : devices) {
    VkPhysicalDeviceProperties p;
    vkGetPhysicalDeviceProperties(pd, &p);
    // Dynamic rendering and synchronization2 are used through their core 1.3 names, so older
    // devices are passed over.
    if (p.apiVersion < VK_API_VERSION_1_3) continue;
    // The first suitable device is taken and a CPU device replaces it wherever it stands in the
    // list: a GPU followed by a CPU driver gives the CPU driver, and so does the reverse order.
    if (!physical || p.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU) physical = pd;
  }
  if (!physical) return *error = "no Vulkan 1.3 device", false;
  vkGetPhysicalDeviceMemoryProperties(physical, &mem);
  uint32_t qn = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &qn, nullptr);
  std::vector<VkQueueFamilyProperties> qf(qn);
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &qn, qf.data());
  // The empty loop stops at the first family that can do graphics. The queue and the command pools
  // both use this index, as they must agree.
  for (family = 0; family < qn && !(qf[family].queueFlags & VK_QUEUE_GRAPHICS_BIT); ++family) {
  }
  const float priority = 1.0f;
  VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  qci.queueFamilyIndex = family;
  qci.queueCount = 1;
  qci.pQueuePriorities = &priority;
  // Support in 1.3 is not enough; both features must also be switched on here before
  // vkCmdBeginRendering, vkCmdPipelineBarrier2 and vkQueueSubmit2 may be used.
  VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  f13.dynamicRendering = VK_TRUE;
  f13.synchronization2 = VK_TRUE;
  const char* extensions[] = {VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME};
  VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  dci.pNext = &f13;
  dci.queueCreateInfoCount = 1;
  dci.pQueueCreateInfos = &qci;
  dci.enabledExtensionCount = 1;
  dci.ppEnabledExtensionNames = extensions;
  if (vkCreateDevice(physical, &dci, nullptr, &device) != VK_SUCCESS) return *error = "vkCreateDevice", false;
  vkGetDeviceQueue(device, family, 0, &queue);
  // An extension command has to be looked up at run time, and asking the device gives its direct
  // entry point without the loader's dispatch.
  push = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(vkGetDeviceProcAddr(device, "vkCmdPushDescriptorSetKHR"));
  return push != nullptr || (*error = "no push descriptors", false);
}

// Builds the layouts first, since the pipeline refers to them, then the shaders and the fixed
// state. The binding numbers here must match both the shaders and the writes that Record pushes.
bool BarePasses::Impl::CreatePipeline(const std::string& shaderDir, std::string* error) {
  VkDescriptorSetLayoutBinding b[4] = {
      {kVsCb0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_VERTEX_BIT, nullptr},
      {kPsCb0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
      {kPsT0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
      {kPsS0, VK_DESCRIPTOR_TYPE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
  };
  VkDescriptorSetLayoutCreateInfo sl{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  // With this flag no descriptor pool or set is needed: Record puts the descriptors into the
  // command buffer itself, and can change them for each pass.
  sl.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
  sl.bindingCount = 4;
  sl.pBindings = b;
  if (vkCreateDescriptorSetLayout(device, &sl, nullptr, &setLayout) != VK_SUCCESS) return *error = "set layout", false;
  VkPipelineLayoutCreateInfo pl{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  pl.setLayoutCount = 1;
  pl.pSetLayouts = &setLayout;
  if (vkCreatePipelineLayout(device, &pl, nullptr, &pipelineLayout) != VK_SUCCESS) return *error = "layout", false;

  VkShaderModule modules[2] = {};
  const char* names[2] = {"rect_VS", "texture_PS"};
  for (int i = 0; i < 2; ++i) {
    const std::vector<uint32_t> code = ReadWords(shaderDir + "/" + names[i] + ".cso");
    if (code.empty()) return *error = std::string("cannot read ") + names[i], false;
    VkShaderModuleCreateInfo mi{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    mi.codeSize = code.size() * 4;
    mi.pCode = code.data();
    if (vkCreateShaderModule(device, &mi, nullptr, &modules[i]) != VK_SUCCESS) return *error = "module", false;
  }
  VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                               {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = modules[0];
  stages[0].pName = "main";
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = modules[1];
  stages[1].pName = "main";
  // Left empty because no vertex buffer is bound; the vertex shader has to work out its six
  // vertices from the vertex index and its constants.
  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  vp.viewportCount = vp.scissorCount = 1;
  // The zeroed fields mean filled polygons and no culling, so the winding flip caused by Record's
  // negative viewport height drops no triangles.
  VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  // Blending stays off and the mask writes all four channels, so a pass overwrites the pixels it
  // covers.
  VkPipelineColorBlendAttachmentState att{};
  att.colorWriteMask = 0xF;
  VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cb.attachmentCount = 1;
  cb.pAttachments = &att;
  VkDynamicState dyn[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  ds.dynamicStateCount = 2;
  ds.pDynamicStates = dyn;
  // Must equal the format of the images made in Init, since dynamic rendering has no render pass
  // object to carry it.
  const VkFormat format = VK_FORMAT_R16G16B16A16_SFLOAT;
  VkPipelineRenderingCreateInfo ri{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  ri.colorAttachmentCount = 1;
  ri.pColorAttachmentFormats = &format;
  VkGraphicsPipelineCreateInfo gp{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  gp.pNext = &ri;
  gp.stageCount = 2;
  gp.pStages = stages;
  gp.pVertexInputState = &vi;
  gp.pInputAssemblyState = &ia;
  gp.pViewportState = &vp;
  gp.pRasterizationState = &rs;
  gp.pMultisampleState = &ms;
  gp.pColorBlendState = &cb;
  gp.pDynamicState = &ds;
  gp.layout = pipelineLayout;
  const VkResult r = vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &gp, nullptr, &pipeline);
  // A finished pipeline no longer needs its modules, and a failed one has no use for them, so they
  // go before the result is checked.
  for (VkShaderModule m : modules) vkDestroyShaderModule(device, m, nullptr);
  return r == VK_SUCCESS || (*error = "pipeline", false);
}

// Needs cfg to be set already, as it sizes the targets and the uniform buffer. On failure it
// returns at once and leaves what exists to Destroy.
bool BarePasses::Impl::Init(const std::string& shaderDir, std::string* error) {
  if (!CreateDevice(error) || !CreatePipeline(shaderDir, error)) return false;
  targets.resize(cfg.targets);
  for (Target& t : targets) {
    VkImageCreateInfo ii{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    ii.imageType = VK_IMAGE_TYPE_2D;
    ii.format = VK_FORMAT_R16G16B16A16_SFLOAT;
    ii.extent = {cfg.width, cfg.height, 1};
    ii.mipLevels = ii.arrayLayers = 1;
    ii.samples = VK_SAMPLE_COUNT_1_BIT;
    // Both uses are needed because every target is drawn to in one pass and sampled in another.
    ii.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    if (vkCreateImage(device, &ii, nullptr, &t.image) != VK_SUCCESS) return *error = "image", false;
    VkMemoryRequirements req;
    vkGetImageMemoryRequirements(device, t.image, &req);
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = MemoryType(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (vkAllocateMemory(device, &ai, nullptr, &t.memory) != VK_SUCCESS) return *error = "memory", false;
    vkBindImageMemory(device, t.image, t.memory, 0);
    VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    vi.image = t.image;
    vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vi.format = ii.format;
    vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    if (vkCreateImageView(device, &vi, nullptr, &t.view) != VK_SUCCESS) return *error = "view", false;
  }
  VkSamplerCreateInfo si{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  // As the backend translates the default sampler (trilinear, clamped).
  si.magFilter = si.minFilter = VK_FILTER_LINEAR;
  si.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
  si.addressModeU = si.addressModeV = si.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  si.maxLod = VK_LOD_CLAMP_NONE;
  if (vkCreateSampler(device, &si, nullptr, &sampler) != VK_SUCCESS) return *error = "sampler", false;

  VkBufferCreateInfo bi{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  // One slice per pass per frame in flight: with 64 passes that is 256 * 64 * 2 = 32768 bytes, the
  // second frame starting at 16384.
  bi.size = kSliceBytes * cfg.passes * kFrames;
  bi.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (vkCreateBuffer(device, &bi, nullptr, &uniforms) != VK_SUCCESS) return *error = "buffer", false;
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(device, uniforms, &req);
  VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  ai.allocationSize = req.size;
  // Coherent memory makes the memcpy writes in Record visible to the next submit without a flush.
  ai.memoryTypeIndex =
      MemoryType(req.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  if (vkAllocateMemory(device, &ai, nullptr, &uniformMemory) != VK_SUCCESS) return *error = "memory", false;
  vkBindBufferMemory(device, uniforms, uniformMemory, 0);
  void* mapped = nullptr;
  vkMapMemory(device, uniformMemory, 0, VK_WHOLE_SIZE, 0, &mapped);
  uniformData = static_cast<uint8_t*>(mapped);

  for (Frame& f : frames) {
    VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // The pool is reset as a whole in Frame, so its buffer needs no individual reset flag.
    pci.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pci.queueFamilyIndex = family;
    if (vkCreateCommandPool(device, &pci, nullptr, &f.pool) != VK_SUCCESS) return *error = "pool", false;
    VkCommandBufferAllocateInfo cai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    cai.commandPool = f.pool;
    cai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    cai.commandBufferCount = 1;
    if (vkAllocateCommandBuffers(device, &cai, &f.cmd) != VK_SUCCESS) return *error = "command buffer", false;
    VkFenceCreateInfo fci{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (vkCreateFence(device, &fci, nullptr, &f.fence) != VK_SUCCESS) return *error = "fence", false;
  }
  return true;
}

// Writes the whole chain into cmd, and the constants into the slices from uniformBase on. The GPU
// must be done with those slices before the call; Frame sees to that with the fence.
void BarePasses::Impl::Record(VkCommandBuffer cmd, VkDeviceSize uniformBase) {
  vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
  // The negative height turns the image so that clip-space y points up. At height 80 the origin is
  // 80 and the extent -80, so y = +1 lands on row 0 and y = -1 on row 80.
  const VkViewport viewport{0, float(cfg.height), float(cfg.width), -float(cfg.height), 0, 1};
  const VkRect2D area{{0, 0}, {cfg.width, cfg.height}};
  const uint32_t k = static_cast<uint32_t>(targets.size());
  for (uint32_t i = 0; i < cfg.passes; ++i) {
    Target& dst = targets[i % k];
    // Adding k before subtracting keeps the unsigned index from wrapping below zero. With 8
    // targets, pass 0 draws into 0 and samples 7, and pass 1 draws into 1 and samples 0. At least
    // two targets are needed, or a pass would sample the image it draws into.
    Target& src = targets[(i + k - 1) % k];
    // The pass's constants, as a write-discard map would leave them.
    const VkDeviceSize offset = uniformBase + i * kSliceBytes;
    const float rect[12] = {-1, -1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0};
    const float params[8] = {1, 1, 0, 0, float(cfg.width), float(cfg.height), 0, 0};
    std::memcpy(uniformData + offset, rect, sizeof(rect));
    // The pixel shader's block sits in the second half of the slice. The vertex block takes bytes
    // 0 to 47 and this one 128 to 159, the same ranges that are bound below.
    std::memcpy(uniformData + offset + 128, params, sizeof(params));

    VkImageMemoryBarrier2 b[2];
    uint32_t nb = 0;
    // Skipped when an earlier pass already made the image readable. With 10 passes over 8 targets,
    // pass 8 samples target 7 and no later pass draws into it, so pass 0 of the next frame finds
    // it in the right layout.
    if (src.layout != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL) {
      VkImageMemoryBarrier2& s = b[nb++];
      s = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
      // Makes the previous pass's colour writes finish and become visible before this pass's
      // fragment shader samples them. The scope reaches back over earlier submits on the same
      // queue, so it also links one frame to the next.
      s.srcStageMask = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT;
      s.srcAccessMask = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT;
      s.dstStageMask = VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT;
      s.dstAccessMask = VK_ACCESS_2_SHADER_SAMPLED_READ_BIT;
      s.oldLayout = src.layout;
      s.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
      s.srcQueueFamilyIndex = s.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
      s.image = src.image;
      s.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
      src.layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    }
    {
      VkImageMemoryBarrier2& d = b[nb++];
      d = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
      // The fragment stage is included because an earlier pass may still be sampling this image,
      // and the layout change must wait for it. Waiting is enough after a read, so the access mask
      // names just the writes.
      d.srcStageMask = VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT;
      d.srcAccessMask = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT;
      d.dstStageMask = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT;
      // Read access is there for the load operation, which fetches the old pixels when cfg.clear
      // is off.
      d.dstAccessMask = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT;
      d.oldLayout = dst.layout;
      d.newLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
      d.srcQueueFamilyIndex = d.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
      d.image = dst.image;
      d.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
      dst.layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    }
    VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dep.imageMemoryBarrierCount = nb;
    dep.pImageMemoryBarriers = b;
    // Both transitions go in one call, and before vkCmdBeginRendering, since layout changes of
    // this kind are not allowed inside rendering.
    vkCmdPipelineBarrier2(cmd, &dep);

    VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    color.imageView = dst.view;
    color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    // The clear colour is the zeroed default. Loading keeps the earlier contents, which is why the
    // barrier above passes the real old layout instead of UNDEFINED.
    color.loadOp = cfg.clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
    ri.renderArea = area;
    ri.layerCount = 1;
    ri.colorAttachmentCount = 1;
    ri.pColorAttachments = &color;
    vkCmdBeginRendering(cmd, &ri);
    // Viewport and scissor are dynamic state in the pipeline, so they must be set before the draw.
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    vkCmdSetScissor(cmd, 0, 1, &area);
    VkDescriptorBufferInfo buffers[2] = {{uniforms, offset, 48}, {uniforms, offset + 128, 32}};
    VkDescriptorImageInfo image{VK_NULL_HANDLE, src.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkDescriptorImageInfo samp{sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
    VkWriteDescriptorSet w[4];
    // dstSet stays null, as push descriptors ignore it; the set number goes to the push call
    // instead.
    for (uint32_t j = 0; j < 4; ++j) {
      w[j] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
      w[j].descriptorCount = 1;
    }
    w[0].dstBinding = kVsCb0;
    w[0].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    w[0].pBufferInfo = &buffers[0];
    w[1].dstBinding = kPsCb0;
    w[1].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    w[1].pBufferInfo = &buffers[1];
    w[2].dstBinding = kPsT0;
    w[2].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    w[2].pImageInfo = &image;
    w[3].dstBinding = kPsS0;
    w[3].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
    w[3].pImageInfo = &samp;
    push(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelineLayout, 0, 4, w);
    vkCmdDraw(cmd, 6, 1, 0, 0);
    vkCmdEndRendering(cmd);
  }
}

// Releases whatever Init managed to create, users before what they use: views before images,
// images before their memory, the device before the instance.
void BarePasses::Impl::Destroy() {
  if (!device) {
    if (instance) vkDestroyInstance(instance, nullptr);
    return;
  }
  // Nothing may be destroyed while the GPU uses it, and up to two frames can still be running
  // here.
  vkDeviceWaitIdle(device);
  for (Frame& f : frames) {
    if (f.fence) vkDestroyFence(device, f.fence, nullptr);
    // Destroying the pool also frees its command buffer.
    if (f.pool) vkDestroyCommandPool(device, f.pool, nullptr);
  }
  for (Target& t : targets) {
    if (t.view) vkDestroyImageView(device, t.view, nullptr);
    if (t.image) vkDestroyImage(device, t.image, nullptr);
    if (t.memory) vkFreeMemory(device, t.memory, nullptr);
  }
  if (uniforms) vkDestroyBuffer(device, uniforms, nullptr);
  // Freeing the memory also ends its mapping, so uniformData is dead from here on.
  if (uniformMemory) vkFreeMemory(device, uniformMemory, nullptr);
  if (sampler) vkDestroySampler(device, sampler, nullptr);
  if (pipeline) vkDestroyPipeline(device, pipeline, nullptr);
  if (pipelineLayout) vkDestroyPipelineLayout(device, pipelineLayout, nullptr);
  if (setLayout) vkDestroyDescriptorSetLayout(device, setLayout, nullptr);
  vkDestroyDevice(device, nullptr);
  vkDestroyInstance(instance, nullptr);
}

// Does not throw on a Vulkan failure; callers must look at ok() and can read the failed step from
// error().
BarePasses::BarePasses(const ChainConfig& config, const std::string& shaderDir) : m_impl(new Impl) {
  m_impl->cfg = config;
  m_ok = m_impl->Init(shaderDir, &m_error);
}

BarePasses::~BarePasses() {
  m_impl->Destroy();
  delete m_impl;
}

// With two slots, the first two calls do not wait, and the third reuses slot 0 and waits for the
// first frame to finish.
void BarePasses::Frame() {
  if (!m_ok) return;
  Impl& s = *m_impl;
  Impl::Frame& f = s.frames[s.frameIndex];
  if (f.pending) {
    // This wait guards the command pool and the uniform slices alike; both are about to be reused.
    vkWaitForFences(s.device, 1, &f.fence, VK_TRUE, UINT64_MAX);
    // A fence must be unsignalled when it is handed to a submit, so it is reset before its next
    // use.
    vkResetFences(s.device, 1, &f.fence);
    f.pending = false;
  }
  vkResetCommandPool(s.device, f.pool, 0);
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(f.cmd, &bi);
  // Slot 0 starts at byte 0 and slot 1 right behind all the slices of slot 0, so the two frames
  // write to separate ranges.
  s.Record(f.cmd, s.frameIndex * kSliceBytes * s.cfg.passes);
  vkEndCommandBuffer(f.cmd);
  VkCommandBufferSubmitInfo cbi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
  cbi.commandBuffer = f.cmd;
  VkSubmitInfo2 si{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
  si.commandBufferInfoCount = 1;
  si.pCommandBufferInfos = &cbi;
  vkQueueSubmit2(s.queue, 1, &si, f.fence);
  f.pending = true;
  s.frameIndex = (s.frameIndex + 1) % kFrames;
}

// Clearing `pending` along with the fence lets a later Frame go on with either slot without
// waiting. The slots may be waited for in any order, since both have to finish.
void BarePasses::Finish() {
  if (!m_ok) return;
  for (Impl::Frame& f : m_impl->frames) {
    if (!f.pending) continue;
    vkWaitForFences(m_impl->device, 1, &f.fence, VK_TRUE, UINT64_MAX);
    vkResetFences(m_impl->device, 1, &f.fence);
    f.pending = false;
  }
}

}  // namespace bench
