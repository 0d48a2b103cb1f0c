// Damaged content through the real start-up in this process: sysApp with the settings
// dialog answered by Return, a demo.dat crafted from the build's content, and every
// message box caught by the test sink. Each bad file must end in the system's own
// message, a clean shutdown and nothing lost.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../demo/demoContent.h"
#include "app/sysApp.h"
#include "badinputArchive.h"
#include "demo/sysGraphics.h"
#include "fx2d/fx2dQuad.h"
#include "gfx/sysD3D11.h"
#include "platform/sysKeys.h"
#include "platform/sysMessageBox.h"
#include "platform/sysSound.h"
#include "platform/sysWindow.h"
#include "tests/support/gtkDialogKey.h"

namespace {

namespace fs = std::filesystem;
using badinput::ContentEdit;

std::vector<char> Bytes(const std::string& text) { return std::vector<char>(text.begin(), text.end()); }

// The first bytes of the file kept, the rest replaced by a repeating pattern: the file
// still announces its format, but what follows is not that format.
ContentEdit Scramble(const std::string& file, size_t keep) {
  return badinput::Patch(file, [keep](std::vector<char>& bytes) {
    for (size_t i = keep; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 7));
  });
}

// Sets the 32-bit count of a scene header field: the count after `tag`, found as the
// byte pattern previous tag, any count, tag (the header's counts follow one another).
ContentEdit SetSceneCount(const std::string& file, int32_t previousTag, int32_t tag, uint32_t value) {
  return badinput::Patch(file, [previousTag, tag, value](std::vector<char>& bytes) {
    for (size_t i = 12; i + 16 <= bytes.size(); ++i) {
      int32_t a, b;
      std::memcpy(&a, &bytes[i], 4);
      std::memcpy(&b, &bytes[i + 8], 4);
      if (a == previousTag && b == tag) {
        std::memcpy(&bytes[i + 12], &value, 4);
        return;
      }
    }
    bytes.clear();  // no such header: the case cannot be made
  });
}

class ContentStartUp : public ::testing::Test {
public:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY (run under xvfb-run)";
    if (badinput::BuiltContentFolder().empty()) GTEST_SKIP() << "the content is not built";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // Initialize with the dialog answered by Return, `between` when it succeeded, then
  // Shutdown, which must leave nothing published and no content folder behind.
  template <typename F>
  bool RunStartUp(const fs::path& dir, F between) {
    testsupport::DialogKey press{GDK_KEY_Return};
    const guint source = g_timeout_add(20, testsupport::SendKeyToDialog, &press);
    sysApp app;
    const bool ok = app.Initialize();
    if (!press.bSent) g_source_remove(source);
    EXPECT_TRUE(press.bSent) << "the dialog never appeared";
    if (ok) between(app);
    app.Shutdown();
    EXPECT_EQ(g_pApp, nullptr);
    EXPECT_EQ(g_hWnd, nullptr);
    EXPECT_EQ(g_pDevice, nullptr);
    EXPECT_FALSE(fs::exists(dir / "vortex_data")) << "the content folder was left behind";
    return ok;
  }
};

struct FailureCase {
  const char* name;
  std::vector<ContentEdit> edits;  // applied to the built content
  const wchar_t* caption;
  std::vector<std::wstring> parts;  // each must be in the box's text, in this order
  std::vector<std::wstring> lastLines = {};  // when given, the text's last line is one of them
};

// Where a cut scene file ends depends on its content: any of the loader's section labels.
const std::vector<std::wstring> kSectionLabels = {L"materials", L"polyobjects", L"cameras", L"environment",
                                                  L"lights"};

void ExpectParts(const std::wstring& text, const std::vector<std::wstring>& parts) {
  size_t at = 0;
  for (const std::wstring& part : parts) {
    const size_t found = text.find(part, at);
    ASSERT_NE(found, std::wstring::npos) << "missing \"" << std::string(part.begin(), part.end())
                                         << "\" in:\n" << std::string(text.begin(), text.end());
    at = found + part.size();
  }
}

void RunFailureCases(const std::vector<FailureCase>& cases, ContentStartUp& test);

TEST_F(ContentStartUp, BadScenesEndInTheLoadersMessage) {
  const std::vector<FailureCase> cases = {
      {"missing scene", {badinput::Omit("greets.c4e")}, L"sysException",
       {L"c4eLoader", L", line:", L"\nc4eLoader::ThrowException\n", L"greets.c4e\nopen file"}},
      {"truncated scene", {badinput::Truncate("sun.c4e", 0.5)}, L"sysException",
       {L"\nc4eLoader::ThrowException\n", L"sun.c4e\n"}, kSectionLabels},
      {"absurd polyobject count", {SetSceneCount("ufo.c4e", 2, 3, 0xFFFFFFF0u)}, L"sysException",
       {L"\nc4eLoader::ThrowException\n", L"ufo.c4e\npolyobjects"}},
      {"absurd material count", {SetSceneCount("shroom.c4e", 6, 5, 0x7FFFFFFFu)}, L"sysException",
       {L"\nc4eLoader::ThrowException\n", L"shroom.c4e\nmaterials"}},
  };
  RunFailureCases(cases, *this);
}

TEST_F(ContentStartUp, MissingPicturesEndInTheTextureManagersMessage) {
  const std::vector<FailureCase> cases = {
      {"missing fixed texture", {badinput::Omit("vignette.png")}, L"sysException",
       {L", line:83\nsysTM::LoadExternTexture\n", L"\nvignette.png"}},
      {"missing scene map", {badinput::Omit("floor_tiles.jpg")}, L"sysException",
       {L"sysTM", L", line:118\nsysTM::LoadTexture\n", L"\nfloor_tiles.jpg"}},
  };
  RunFailureCases(cases, *this);
}

TEST_F(ContentStartUp, CorruptPicturesEndInTheTextureManagersMessage) {
  const std::vector<FailureCase> cases = {
      {"corrupt JPEG", {Scramble("floor_tiles.jpg", 4)}, L"sysException",
       {L", line:118\nsysTM::LoadTexture\n", L"\nfloor_tiles.jpg"}},
      {"corrupt PNG map", {Scramble("hull_normals.png", 16)}, L"sysException",
       {L", line:118\nsysTM::LoadTexture\n", L"\nhull_normals.png"}},
      {"truncated DDS cube", {badinput::Truncate("sky.dds", 0.3)}, L"sysException",
       {L", line:156\nsysTM::LoadCubeTexture\n", L"\nsky.dds"}},
      {"DDS cube of garbage", {Scramble("sky.dds", 0)}, L"sysException",
       {L", line:156\nsysTM::LoadCubeTexture\n", L"\nsky.dds"}},
  };
  RunFailureCases(cases, *this);
}

TEST_F(ContentStartUp, ByteCodeThatIsNotAShaderOfItsStageIsRefused) {
  const std::vector<FailureCase> cases = {
      {"byte code that is not SPIR-V", {badinput::Replace("blur_PS.cso", Bytes("float4 main() : SV_Target"))},
       L"sysException", {L", line:220\nShaderBase::CreatePS\nE_INVALIDARG\n"}},
      {"SPIR-V of the wrong stage",
       {badinput::Replace("blur_PS.cso", badinput::ReadBytes(badinput::BuiltContentFolder() / "blur_VS.cso"))},
       L"sysException", {L", line:220\nShaderBase::CreatePS\nE_INVALIDARG\n"}},
  };
  RunFailureCases(cases, *this);
}

void RunFailureCases(const std::vector<FailureCase>& cases, ContentStartUp& test) {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    demotest::TempWorkDir dir;
    std::string why;
    ASSERT_TRUE(badinput::WriteEditedArchive(dir.Path(), c.edits, &why)) << why;
    const uintmax_t archiveSize = fs::file_size(dir.Path() / "demo.dat");
    sysMessageBoxCapture boxes;
    EXPECT_FALSE(test.RunStartUp(dir.Path(), [](sysApp&) {}));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].strCaption, c.caption);
    ExpectParts(boxes.Calls()[0].strText, c.parts);
    if (!c.lastLines.empty()) {
      const std::wstring& text = boxes.Calls()[0].strText;
      const std::wstring last = text.substr(text.rfind(L'\n') + 1);
      EXPECT_NE(std::find(c.lastLines.begin(), c.lastLines.end(), last), c.lastLines.end())
          << "the last line is " << std::string(last.begin(), last.end());
    }
    EXPECT_NE(boxes.Calls()[0].pOwner, nullptr) << "the box belongs to the demo window";
    EXPECT_EQ(fs::file_size(dir.Path() / "demo.dat"), archiveSize) << "demo.dat was changed";
  }
}

// A missing, cut or foreign demo.dat extracts nothing; the first compiled shader then
// cannot be opened and its path is the message.
TEST_F(ContentStartUp, AMissingOrDamagedArchiveNamesTheFirstShader) {
  const std::vector<char> archive =
      badinput::ReadBytes(std::filesystem::path(VORTEX_BINARY_DIR) / "assets" / "demo.dat");
  ASSERT_GT(archive.size(), 1000u);
  const struct {
    const char* name;
    std::vector<char> bytes;  // empty: no demo.dat at all
  } cases[] = {
      {"missing", {}},
      {"truncated", std::vector<char>(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(archive.size() / 2))},
      {"garbage", std::vector<char>(4096, '\x5A')},
      {"one byte", std::vector<char>(1, 'P')},
  };
  std::wstring first;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    demotest::TempWorkDir dir;
    if (!c.bytes.empty()) {
      ASSERT_TRUE(badinput::WriteBytes(dir.Path() / "demo.dat", c.bytes));
    }
    sysMessageBoxCapture boxes;
    EXPECT_FALSE(RunStartUp(dir.Path(), [](sysApp&) {}));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    const std::wstring& text = boxes.Calls()[0].strText;
    EXPECT_EQ(boxes.Calls()[0].strCaption, L"sysException");
    ExpectParts(text, {L", line:162\nShaderBase::CompileCreateShader\nvortex_data/"});
    EXPECT_EQ(text.substr(text.size() - 4), L".cso");
    if (first.empty()) first = text;
    EXPECT_EQ(text, first) << "every bad archive fails at the same first shader";
    EXPECT_EQ(badinput::ReadBytes(dir.Path() / "demo.dat"), c.bytes) << "demo.dat was changed";
  }
}

// No Vulkan driver at all: the window still opens and the device step reports itself,
// with the adapter line of the dialog left empty.
TEST_F(ContentStartUp, WithoutAnyGpuDriverTheDeviceStepNamesItself) {
  demotest::TempWorkDir dir;
  fs::copy_file(fs::path(VORTEX_BINARY_DIR) / "assets" / "demo.dat", dir.Path() / "demo.dat");
  setenv("VK_ICD_FILENAMES", "/nonexistent/icd.json", 1);
  setenv("VK_DRIVER_FILES", "/nonexistent/icd.json", 1);
  sysMessageBoxCapture boxes;
  const bool ok = RunStartUp(dir.Path(), [](sysApp&) {});
  unsetenv("VK_ICD_FILENAMES");
  unsetenv("VK_DRIVER_FILES");
  EXPECT_FALSE(ok);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].strCaption, L"rock'n'error");
  EXPECT_EQ(boxes.Calls()[0].strText, L"m_pD3D11->Initialize");
  EXPECT_NE(boxes.Calls()[0].pOwner, nullptr) << "the box belongs to the demo window";
}

// Without the music the demo starts and runs silent, and a loading picture that cannot be
// decoded leaves its quad untextured instead of ending the run.
TEST_F(ContentStartUp, WithoutMusicOrLoadingPictureItStillRuns) {
  demotest::TempWorkDir dir;
  std::string why;
  ASSERT_TRUE(badinput::WriteEditedArchive(dir.Path(), {badinput::Omit("moontide.mp3"), Scramble("loading.png", 8)}, &why))
      << why;
  sysMessageBoxCapture boxes;
  const bool ok = RunStartUp(dir.Path(), [](sysApp& app) {
    ASSERT_NE(g_pSound, nullptr);
    EXPECT_EQ(g_pSound->m_hStream, 0u);
    ASSERT_NE(app.m_pGraphics->m_pQuadLoading, nullptr);
    EXPECT_EQ(app.m_pGraphics->m_pQuadLoading->m_pTexture, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(app.Frame());
    EXPECT_EQ(g_pSound->m_fPeak, 0.0f);
    app.m_pKeys[VK_ESCAPE] = 1;
    EXPECT_FALSE(app.Frame());
  });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(boxes.Calls().empty());
}

}  // namespace
