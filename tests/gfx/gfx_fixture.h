#pragma once
// A headless device with the validation layer on, in a private content folder: each test
// runs in a fresh temporary directory whose vortex_data/ holds the build's compiled
// shaders and whatever content files the test writes. TearDown fails the test on any
// validation message.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/ShaderBase.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysFont.h"
#include "gfx/sysRSM.h"

class GfxFixture : public ::testing::Test {
protected:
  // Screen size of the device; tests that need another size set these before SetUp runs
  // (in their constructor).
  int m_iWidth = 64;
  int m_iHeight = 48;
  bool m_bFont = true;

  void SetUp() override;
  void TearDown() override;

  // Writes a file into the content folder.
  void WriteContent(const std::string& name, const std::vector<uint8_t>& bytes) const;
  // A w x h RGBA8 PNG in the content folder.
  void WritePng(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) const;
  // Binds a full-screen quad of the screen size as the quads of the post chain build it
  // (centred pixel space, 2D vertices with the given vertex colour, 6 indices, triangle
  // list) and selects the 2D states (rasterizer 0, depth 2, blend iBlend).
  void BindScreenQuad(int iBlend, const float color[4]);
  // Reads the back buffer (RGBA8, rows top first).
  std::vector<uint8_t> ReadBackBuffer() const;
  // Saves RGBA8 pixels as a PNG under the build's test output folder; returns the path.
  static std::string SaveOutputPng(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba);

  std::filesystem::path m_dir;
  std::filesystem::path m_previousDir;
  sysD3D11* m_pD3D11 = nullptr;
  sysFont* m_pFont = nullptr;
  sysRSM* m_pRSM = nullptr;
  gpu::Buffer* m_pQuadVB = nullptr;
  gpu::Buffer* m_pQuadIB = nullptr;
};

// The pixel at (x, y) of a w-wide RGBA8 image.
struct Rgba {
  int r, g, b, a;
};
Rgba PixelAt(const std::vector<uint8_t>& rgba, int w, int x, int y);
