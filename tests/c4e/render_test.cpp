// The renderer on the software device with validation on: the constant blocks as the
// renderer maps them, a lit triangle read back where the camera looks, and scenes
// outside the design that must draw safely.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>

#include "c4e/ShaderC4E.h"
#include "c4e/c4eLoader.h"
#include "c4e_fixture.h"
#include "capture_context.h"
#include "core/sysException.h"
#include "gfx/ShaderBase.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysRSM.h"

using namespace c4etest;

namespace {

constexpr uint32_t kSize = 64;

// The Vulkan loader unloads the software driver and the validation layer with the last
// device; their one-time allocations would then reach the leak checker with no module to
// attribute (and suppress) them to. Keeping both mapped lets the suppressions apply.
const bool g_bDriversPinned = [] {
  for (const char* name : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"}) dlopen(name, RTLD_NOW | RTLD_NODELETE);
  return true;
}();
constexpr float kPi = 3.14159265358979f;

template <class T>
void ReleaseObject(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

class C4eRender : public ::testing::Test {
protected:
  void SetUp() override {
    // The compiled scene shaders are in the build's content folder.
    m_previousDirectory = std::filesystem::current_path();
    std::filesystem::current_path(VORTEX_BINARY_DIR);
    gpu::DeviceCreateInfo info;
    info.EnableValidation = true;
    info.EnableWindowSurfaces = false;
    ASSERT_EQ(gpu::CreateDevice(info, &m_device, &m_context), S_OK);
    g_pDevice = m_device;
    g_pContext = m_context;
    g_pRSM = new sysRSM();
    m_shader = static_cast<ShaderC4E*>(CreateShaderC4E());
    for (int i = 0; i < 4; ++i) {
      gpu::Texture2DDesc desc;
      desc.Width = desc.Height = kSize;
      desc.Format = gpu::FORMAT_R16G16B16A16_FLOAT;
      desc.BindFlags = gpu::BIND_RENDER_TARGET | gpu::BIND_SHADER_RESOURCE;
      ASSERT_EQ(m_device->CreateTexture2D(desc, nullptr, &m_targets[i]), S_OK);
      ASSERT_EQ(m_device->CreateRenderTargetView(m_targets[i], nullptr, &m_views[i]), S_OK);
    }
    gpu::Texture2DDesc depth;
    depth.Width = depth.Height = kSize;
    depth.Format = gpu::FORMAT_D24_UNORM_S8_UINT;
    depth.BindFlags = gpu::BIND_DEPTH_STENCIL;
    ASSERT_EQ(m_device->CreateTexture2D(depth, nullptr, &m_depth), S_OK);
    ASSERT_EQ(m_device->CreateDepthStencilView(m_depth, nullptr, &m_depthView), S_OK);
    D3DXMatrixPerspectiveFovLH(&m_projection, kPi / 4, 1.0f, 0.1f, 100.0f);
  }

  void TearDown() override {
    m_loader.reset();
    delete m_shader;
    delete g_pSampler;
    g_pSampler = nullptr;
    delete g_pRSM;
    g_pRSM = nullptr;
    for (int i = 0; i < 4; ++i) {
      ReleaseObject(m_views[i]);
      ReleaseObject(m_targets[i]);
    }
    ReleaseObject(m_depthView);
    ReleaseObject(m_depth);
    g_pContext = nullptr;
    g_pDevice = nullptr;
    if (m_device != nullptr) {
      m_device->WaitIdle();
      const std::vector<std::string> messages = m_device->GetValidationMessages();
      EXPECT_TRUE(messages.empty()) << messages.size() << " validation messages, first: " << messages.front();
      m_device->Release();
    }
    std::filesystem::current_path(m_previousDirectory);
  }

  // Writes, loads and finalises a scene on the device; the scene draws with the test's shader.
  c4eScene& Load(const c4eSceneDesc& desc) {
    const std::filesystem::path file = m_folder.Path() / "scene.c4e";
    EXPECT_TRUE(c4eWriteSceneFile(file.string(), desc));
    if (!m_loader) m_loader = std::make_unique<c4eLoader>();
    m_loader->LoadFromPath(file, L"scene.c4e");
    c4eScene& scene = *m_loader->scenes.back();
    scene.shader = m_shader;
    return scene;
  }

  // Binds the four targets and the depth buffer, clears them and draws one frame.
  void Draw(c4eScene& scene) {
    const gpu::Viewport viewport{0.0f, 0.0f, float(kSize), float(kSize), 0.0f, 1.0f};
    g_pContext->RSSetViewports(1, &viewport);
    g_pContext->OMSetRenderTargets(4, m_views, m_depthView);
    const float black[4] = {0, 0, 0, 0};
    for (gpu::RenderTargetView* view : m_views) g_pContext->ClearRenderTargetView(view, black);
    g_pContext->ClearDepthStencilView(m_depthView, gpu::CLEAR_DEPTH | gpu::CLEAR_STENCIL, 1.0f, 0);
    scene.Render(m_projection);
  }

  // RGBA of pixel (x, y) of target `index`.
  std::array<float, 4> Pixel(int index, uint32_t x, uint32_t y) {
    std::vector<float> pixels;
    EXPECT_EQ(m_context->ReadbackFloat(m_targets[index], 0, &pixels), S_OK);
    const size_t at = 4 * (size_t{y} * kSize + x);
    if (pixels.size() < at + 4) return {};
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
  }

  TimerScope m_timer;
  TempFolder m_folder;
  std::filesystem::path m_previousDirectory;
  gpu::Device* m_device = nullptr;
  gpu::DeviceContext* m_context = nullptr;
  ShaderC4E* m_shader = nullptr;
  gpu::Texture2D* m_targets[4] = {};
  gpu::RenderTargetView* m_views[4] = {};
  gpu::Texture2D* m_depth = nullptr;
  gpu::DepthStencilView* m_depthView = nullptr;
  D3DXMATRIX m_projection;
  std::unique_ptr<c4eLoader> m_loader;
};

// The small scene with its triangle turned to face the camera at (0, 0, −5).
c4eSceneDesc FacingScene() {
  c4eSceneDesc desc = SmallScene();
  desc.polyobjects[0].triangles = {{0, 2, 1}};
  desc.polyobjects[0].triangleUVs = {c4eFaceUV{0, 0, 0, 1, 1, 0}};
  return desc;
}

float ReadFloat(const std::vector<uint8_t>& bytes, size_t offset) {
  float f = 0.0f;
  if (offset + 4 <= bytes.size()) std::memcpy(&f, bytes.data() + offset, 4);
  return f;
}

uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t u = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&u, bytes.data() + offset, 4);
  return u;
}

}  // namespace

TEST_F(C4eRender, LitTriangleWhereTheCameraLooks) {
  c4eScene& lit = Load(FacingScene());
  m_timer.Set(0, 16);
  lit.Update();
  Draw(lit);
  // Right of and above the centre is inside the triangle; left of and below it is not.
  const auto inside = Pixel(0, 36, 28);
  const auto outside = Pixel(0, 20, 40);
  EXPECT_GT(inside[0], 0.8f);
  EXPECT_LT(inside[1], 0.05f);
  EXPECT_LT(inside[2], 0.05f);
  EXPECT_EQ(outside[0], 0.0f);
  EXPECT_NEAR(Pixel(1, 36, 28)[0], 5.0f, 0.01f);  // linear view depth
  EXPECT_NEAR(Pixel(3, 36, 28)[0], 0.0f, 1e-6f);  // nothing moved

  // The same object outside the light's include list gets the ambient term only.
  c4eSceneDesc unlitDesc = FacingScene();
  unlitDesc.lights[0].includeIds.clear();
  c4eScene& unlit = Load(unlitDesc);
  unlit.Update();
  Draw(unlit);
  EXPECT_NEAR(Pixel(0, 36, 28)[0], 0.1f, 0.01f);
}

TEST_F(C4eRender, ConstantBlocksAtTheirOffsets) {
  c4eSceneDesc desc = FacingScene();
  desc.materials[0].block2 = {1, {0.1f, 0.2f, 0.3f}, 0.4f, 0.25f};
  desc.materials[0].block4 = {1, 0.3f};
  desc.materials[0].block8 = {0, ""};
  desc.polyobjects[0].name = "tri[wi][flare]";
  desc.polyobjects[0].position = {0.5f, 0.0f, 0.0f};
  desc.environment = {{0.2f, 0.3f, 0.4f}, 0.9f};
  desc.lights[0].type = 2;
  desc.lights[0].angle = kPi;
  desc.lights[0].value2 = 0.5f;
  desc.lights[0].colour = {0.9f, 0.8f, 0.7f};
  c4eLightDesc second = desc.lights[0];
  second.name = "fill";
  second.includeIds.clear();
  desc.lights.push_back(second);
  c4eScene& scene = Load(desc);

  CaptureContext capture(m_context);
  g_pContext = &capture;
  m_timer.Set(1000, 16);
  scene.Update();
  Draw(scene);
  g_pContext = m_context;
  EXPECT_EQ(capture.draws, 1);
  // Blended material: alpha blending, depth read-only.
  EXPECT_EQ(g_pRSM->m_iBlendState, eBlendAlpha);
  EXPECT_EQ(g_pRSM->m_iDepthState, eDepthReadOnly);

  const std::vector<uint8_t> matrices = capture.Last(m_shader->m_pMatrixBuffer);
  ASSERT_EQ(matrices.size(), 512u);
  EXPECT_EQ(ReadFloat(matrices, 3 * 4), 0.5f);        // world, transposed: translation in row 0, column 3
  EXPECT_EQ(ReadFloat(matrices, 192 + 3 * 4), 0.5f);  // previous world on the first draw: the same
  EXPECT_NEAR(ReadFloat(matrices, 64 + 11 * 4), 5.0f, 1e-5f);  // view translation z
  EXPECT_EQ(ReadFloat(matrices, 128 + 14 * 4), 1.0f);  // projection _34 = 1, transposed to [3][2]
  EXPECT_EQ(ReadFloat(matrices, 384), 1.0f);           // first light's matrices: identity
  EXPECT_EQ(ReadFloat(matrices, 448 + 15 * 4), 1.0f);

  const std::vector<uint8_t> camera = capture.Last(m_shader->m_pParamBuffer[0]);
  ASSERT_EQ(camera.size(), 16u);
  EXPECT_EQ(ReadFloat(camera, 8), -5.0f);
  EXPECT_EQ(ReadFloat(camera, 12), 0.0f);

  const std::vector<uint8_t> frame = capture.Last(m_shader->m_pParamBuffer[1]);
  ASSERT_EQ(frame.size(), 32u);
  EXPECT_FLOAT_EQ(ReadFloat(frame, 0), 10.0f);
  EXPECT_EQ(ReadU32(frame, 16), 1u);
  EXPECT_EQ(ReadU32(frame, 20), 1u);
  EXPECT_EQ(ReadFloat(frame, 24), 1.0f);
  EXPECT_EQ(ReadFloat(frame, 28), 0.0f);

  const std::vector<uint8_t> material = capture.Last(m_shader->m_pParamBuffer[2]);
  ASSERT_EQ(material.size(), 80u);
  EXPECT_EQ(ReadFloat(material, 0), 0.5f);
  EXPECT_EQ(ReadFloat(material, 20), 0.2f);
  EXPECT_EQ(ReadU32(material, 32), 1u);
  EXPECT_EQ(ReadFloat(material, 36), 0.4f);
  EXPECT_EQ(ReadFloat(material, 40), 75.0f);
  EXPECT_EQ(ReadU32(material, 48), 1u);
  EXPECT_FLOAT_EQ(ReadFloat(material, 52), 0.7f);
  EXPECT_EQ(ReadU32(material, 76), 0u);

  const std::vector<uint8_t> lights = capture.Last(m_shader->m_pParamBuffer[3]);
  ASSERT_EQ(lights.size(), 992u);
  EXPECT_EQ(ReadFloat(lights, 4), 0.3f);
  EXPECT_EQ(ReadFloat(lights, 12), 1.0f);
  EXPECT_EQ(ReadFloat(lights, 16), 0.9f);
  EXPECT_EQ(ReadU32(lights, 32), 2u);
  EXPECT_EQ(ReadFloat(lights, 48), 1.0f);       // first light: lit
  EXPECT_EQ(ReadFloat(lights, 48 + 12), 2.0f);  // its type
  EXPECT_EQ(ReadFloat(lights, 64), 0.0f);       // second light: not lit
  EXPECT_EQ(ReadFloat(lights, 176 + 8), -5.0f);
  EXPECT_EQ(ReadFloat(lights, 304 + 4), 0.8f);
  EXPECT_EQ(ReadFloat(lights, 432 + 12), 1.0f);
  // Direction from the light's position to the object's: (0.5, 0, 5) normalised.
  EXPECT_NEAR(ReadFloat(lights, 560), 0.5f / std::sqrt(25.25f), 1e-6f);
  EXPECT_NEAR(ReadFloat(lights, 560 + 8), 5.0f / std::sqrt(25.25f), 1e-6f);
  EXPECT_EQ(ReadFloat(lights, 688 + 4), 0.0001f);
  EXPECT_EQ(ReadFloat(lights, 688 + 12), 0.5f);
  EXPECT_EQ(ReadFloat(lights, 816 + 12), 180.0f);
  EXPECT_EQ(ReadU32(lights, 944), 0u);
  EXPECT_EQ(ReadU32(lights, 960), 1u);
  EXPECT_EQ(ReadU32(lights, 976), 0u);
}

TEST_F(C4eRender, ScenesOutsideTheDesignDrawSafely) {
  struct Case {
    const char* what;
    size_t lights;
    int32_t camera;
    int draws;
  } cases[] = {
      {"no light", 0, 0, 1},
      {"nine lights", 9, 0, 1},
      {"camera index beyond the list", 1, 3, 0},
      {"negative camera index", 1, -1, 0},
  };
  for (const Case& c : cases) {
    c4eSceneDesc desc = FacingScene();
    desc.lights.resize(c.lights, desc.lights.empty() ? c4eLightDesc{} : desc.lights[0]);
    desc.polyobjects[0].materialName = "missing";  // drawn without a material
    c4eScene& scene = Load(desc);
    scene.Update();
    scene.currentCamera = c.camera;
    CaptureContext capture(m_context);
    g_pContext = &capture;
    Draw(scene);
    g_pContext = m_context;
    EXPECT_EQ(capture.draws, c.draws) << c.what;
    if (c.lights == 9) {
      EXPECT_EQ(ReadU32(capture.Last(m_shader->m_pParamBuffer[3]), 32), 8u);
    }
  }
}

TEST_F(C4eRender, MaterialChoosesTheRenderStates) {
  struct Case {
    uint8_t block4, block8;
    int raster, depth, blend;
  } cases[] = {
      {0, 0, eRasterSolidCullBack, eDepthOn, eBlendOff},
      {1, 0, eRasterSolidCullBack, eDepthReadOnly, eBlendAlpha},
      {0, 1, eRasterSolidCullNone, eDepthOn, eBlendOff},
      {1, 1, eRasterSolidCullNone, eDepthOn, eBlendOff},  // block 8 takes precedence
  };
  for (const Case& c : cases) {
    c4eSceneDesc desc = FacingScene();
    desc.materials[0].block4.present = c.block4;
    desc.materials[0].block8.present = c.block8;
    c4eScene& scene = Load(desc);
    scene.Update();
    Draw(scene);
    EXPECT_EQ(g_pRSM->m_iRasterState, c.raster);
    EXPECT_EQ(g_pRSM->m_iDepthState, c.depth);
    EXPECT_EQ(g_pRSM->m_iBlendState, c.blend);
  }
}

TEST_F(C4eRender, PreviousFrameMatricesFollowDraws) {
  c4eScene& scene = Load(FacingScene());
  c4ePolyObject& object = *scene.polyobjects[0];
  scene.Update();
  Draw(scene);
  EXPECT_EQ(object.previousWorld._41, 0.0f);

  // Moved between two draws: the second draw sends the first draw's world as previous.
  object.world._41 = 0.25f;
  CaptureContext capture(m_context);
  g_pContext = &capture;
  Draw(scene);
  g_pContext = m_context;
  const std::vector<uint8_t> matrices = capture.Last(m_shader->m_pMatrixBuffer);
  EXPECT_EQ(ReadFloat(matrices, 3 * 4), 0.25f);
  EXPECT_EQ(ReadFloat(matrices, 192 + 3 * 4), 0.0f);
  EXPECT_EQ(object.previousWorld._41, 0.25f);
  EXPECT_GT(std::fabs(Pixel(3, 36, 28)[0]), 0.0f);  // the motion target sees it move

  // A hidden object is skipped and keeps its previous matrices.
  object.visible = 0;
  object.world._41 = 0.75f;
  Draw(scene);
  EXPECT_EQ(object.previousWorld._41, 0.25f);
}

TEST_F(C4eRender, MorphingMeshIsRefilledBeforeItIsDrawn) {
  c4eSceneDesc desc = FacingScene();
  c4ePolyObjectDesc& o = desc.polyobjects[0];
  o.hasMorph = 1;
  o.morphFrames = {{0, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {20, 2, {{-2, 0, 0}, {-1, 0, 0}, {-2, 1, 0}}}};
  c4eScene& scene = Load(desc);
  ASSERT_EQ(scene.endTime, 800u);

  m_timer.Set(0, 16);
  scene.Update();  // 2 % of the way: the triangle still covers the sample
  Draw(scene);
  EXPECT_GT(Pixel(0, 36, 28)[0], 0.8f);

  m_timer.Set(16, 584);
  scene.Update();  // 75 %: moved 1.5 to the left
  Draw(scene);
  EXPECT_EQ(Pixel(0, 36, 28)[0], 0.0f);
  EXPECT_GT(Pixel(0, 12, 28)[0], 0.8f);
}
