#pragma once
// A small content folder made by code for the graphics tests: the compiled shaders of
// the build, a tiny picture under every texture name the demo opens, and eight small
// scenes with the objects the sequence looks up (the sun light, the shroom materials,
// the alien's body and eyes). Optionally without one file, to test the load errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace demotest {

// A folder of its own below the system's temporary folder, made the current directory
// while the object lives; removed with everything in it afterwards.
class TempWorkDir {
public:
  TempWorkDir();
  ~TempWorkDir();
  TempWorkDir(const TempWorkDir&) = delete;
  TempWorkDir& operator=(const TempWorkDir&) = delete;
  const std::filesystem::path& Path() const { return m_path; }

private:
  std::filesystem::path m_path;
  std::filesystem::path m_previous;
};

// The build's shader folder (VORTEX_BINARY_DIR/vortex_data); empty when no .cso is there.
std::filesystem::path BuiltShaderFolder();

// Fills dir/vortex_data with shaders, textures and scenes; a file named `omit` is left out.
// False when the shaders are not built.
bool WriteDemoContent(const std::filesystem::path& dir, const std::string& omit = "");

// Tests of the headless demo: no sound device, and skipped when the shaders are not built.
class HeadlessTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (BuiltShaderFolder().empty()) GTEST_SKIP() << "the shaders are not built";
  }
};

}  // namespace demotest
