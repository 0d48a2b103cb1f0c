/*
 * Gives each graphics test a private folder, a validated device and the global pointers that the
 * engine code reads, then takes all of it down again. SetUp moves into the folder, starts the
 * device, publishes it in the globals and creates the font and render state manager on top;
 * TearDown collects validation messages and undoes this with the device last. The helpers in
 * between write content files, bind a screen quad and read pixels back.
 */
#include "tests/gfx/gfx_fixture.h"

#include <dlfcn.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <fstream>

#include "platform/sysWindow.h"

namespace fs = std::filesystem;

namespace {

// The Vulkan loader unloads the software driver and the validation layer when the last
// device goes; one-time allocations they make are then reported by the leak checker at
// exit with no module to attribute (and suppress) them to. Keeping both mapped for the
// life of the test process lets the sanitizer's suppressions for them apply.
const bool g_bDriversPinned = [] {
  // RTLD_NODELETE keeps the library mapped even after its last dlclose. The result is ignored, so
  // a machine lacking one of them still runs the tests.
  for (const char* name : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"}) {
    dlopen(name, RTLD_NOW | RTLD_NODELETE);
  }
  return true;
}();

}  // namespace

// A failed assertion returns early and skips the test body, but gtest still calls TearDown, which
// therefore has to cope with members that are still null or empty.
void GfxFixture::SetUp() {
  m_previousDir = fs::current_path();
  // mkdtemp overwrites the six X characters in place, so it needs a writable string, and m_dir is
  // set after it has succeeded.
  std::string pattern = (fs::temp_directory_path() / "vortex-gfx-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  m_dir = pattern;
  fs::create_directory(m_dir / "vortex_data");
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(VORTEX_BINARY_DIR) / "vortex_data")) {
    if (entry.path().extension() == ".cso") fs::copy_file(entry.path(), m_dir / "vortex_data" / entry.path().filename());
  }
  fs::current_path(m_dir);

  g_iScreenWidth = m_iWidth;
  g_iScreenHeight = m_iHeight;
  gpu::DeviceCreateInfo info;
  info.EnableValidation = true;
  m_pD3D11 = new sysD3D11();
  ASSERT_TRUE(m_pD3D11->Initialize(false, m_iWidth, m_iHeight, false, nullptr, 10000.0f, 1.0f, info));
  g_pDevice = m_pD3D11->m_pDevice;
  g_pContext = m_pD3D11->m_pContext;
  g_pD3D11 = m_pD3D11;
  if (m_bFont) {
    m_pFont = new sysFont(g_pDevice, g_pContext);
    g_pFont = m_pFont;
  }
  m_pRSM = new sysRSM();
  m_pRSM->SetFrameConstants(*m_pD3D11, 1.0f, 10000.0f);
  g_pRSM = m_pRSM;
}

void GfxFixture::TearDown() {
  if (m_pD3D11 && m_pD3D11->m_pDevice) {
    // Waiting first lets submitted work finish before the messages are read, and they have to be
    // read while the device still exists.
    m_pD3D11->m_pDevice->WaitIdle();
    const std::vector<std::string> messages = m_pD3D11->m_pDevice->GetValidationMessages();
    for (const std::string& message : messages) ADD_FAILURE() << "validation: " << message;
  }
  // The shared samplers belong to this device; the next test makes its own.
  delete g_pSampler;
  g_pSampler = nullptr;
  if (m_pQuadVB) m_pQuadVB->Release();
  if (m_pQuadIB) m_pQuadIB->Release();
  g_pRSM = nullptr;
  delete m_pRSM;
  g_pFont = nullptr;
  delete m_pFont;
  // The globals are cleared before the device is deleted, so none of them points at a destroyed
  // object.
  g_pD3D11 = nullptr;
  g_pContext = nullptr;
  g_pDevice = nullptr;
  delete m_pD3D11;
  // The working directory is restored before the temporary folder it pointed to is removed.
  if (!m_previousDir.empty()) fs::current_path(m_previousDir);
  if (!m_dir.empty()) {
    // The error_code overload reports a failed removal without throwing, so leftovers do not fail
    // the test.
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }
}

void GfxFixture::WriteContent(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream file(m_dir / "vortex_data" / name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Rows are tightly packed, w · 4 bytes each. ASSERT_NE needs a function returning void, and a
// failure leaves this helper but not the calling test.
void GfxFixture::WritePng(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) const {
  const std::string path = (m_dir / "vortex_data" / name).string();
  ASSERT_NE(stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4), 0);
}

// The buffers are made on the first call and kept until TearDown, so the colour of that first call
// stays in the vertices. Later calls bind them again and select the states.
void GfxFixture::BindScreenQuad(int iBlend, const float color[4]) {
  if (!m_pQuadVB) {
    // Half sizes centre the quad on the origin: a 64 × 48 screen spans −32 to 32 and −24 to 24.
    const float w = static_cast<float>(m_iWidth) * 0.5f, h = static_cast<float>(m_iHeight) * 0.5f;
    const float corners[4][4] = {{-w, h, 0, 0}, {w, h, 1, 0}, {-w, -h, 0, 1}, {w, -h, 1, 1}};  // TL TR BL BR
    // Yields TL, BR, BL and TL, TR, BR. The corners are already repeated in the vertices, so the
    // index buffer simply counts from 0 to 5.
    const int order[6] = {0, 3, 2, 0, 1, 3};
    sysVertex2D vertices[6];
    for (int i = 0; i < 6; ++i) {
      const float* c = corners[order[i]];
      vertices[i] = {{c[0], c[1], 1.0f}, {color[0], color[1], color[2], color[3]}, {c[2], c[3]}};
    }
    const uint32_t indices[6] = {0, 1, 2, 3, 4, 5};
    gpu::BufferDesc desc;
    desc.ByteWidth = sizeof(vertices);
    desc.BindFlags = gpu::BIND_VERTEX_BUFFER;
    gpu::SubresourceData init;
    init.pSysMem = vertices;
    ASSERT_EQ(g_pDevice->CreateBuffer(desc, &init, &m_pQuadVB), S_OK);
    desc.ByteWidth = sizeof(indices);
    desc.BindFlags = gpu::BIND_INDEX_BUFFER;
    init.pSysMem = indices;
    ASSERT_EQ(g_pDevice->CreateBuffer(desc, &init, &m_pQuadIB), S_OK);
  }
  const uint32_t stride = sizeof(sysVertex2D), offset = 0;
  g_pContext->IASetVertexBuffers(0, 1, &m_pQuadVB, &stride, &offset);
  g_pContext->IASetIndexBuffer(m_pQuadIB, gpu::FORMAT_R32_UINT, 0);
  g_pContext->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  // States go through the manager and not straight to the context, so its record stays in step
  // with the device.
  g_pRSM->SetRasterizerState(eRasterSolidCullNone);
  g_pRSM->SetDepthStencilState(eDepthOff);
  g_pRSM->SetBlendState(iBlend);
}

std::vector<uint8_t> GfxFixture::ReadBackBuffer() const {
  std::vector<uint8_t> pixels;
  EXPECT_EQ(m_pD3D11->m_pContext->ReadbackRGBA8(m_pD3D11->GetBackBuffer(), 0, &pixels), S_OK);
  return pixels;
}

std::string GfxFixture::SaveOutputPng(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
  // Lies in the build tree, outside the temporary folder, so the images remain after TearDown.
  const fs::path dir = fs::path(VORTEX_BINARY_DIR) / "tests" / "gfx" / "output";
  fs::create_directories(dir);
  const std::string path = (dir / name).string();
  EXPECT_NE(stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4), 0);
  return path;
}

Rgba PixelAt(const std::vector<uint8_t>& rgba, int w, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * w + x) * 4;
  // The −1 values cannot equal a byte, so a read past the end shows up in comparisons. Only the
  // linear index is checked: an x of w or more lands in a following row.
  if (i + 3 >= rgba.size()) return {-1, -1, -1, -1};
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}
