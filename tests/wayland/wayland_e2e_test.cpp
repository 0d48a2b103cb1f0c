// The demo program end to end on Wayland desktops, as most Linux desktops now run: a
// headless sway alone (SDL and GTK on Wayland) or with Xwayland beside it (both on X11, as
// SDL chooses there), at output scale 1 and 2. The dialog takes the keyboard, the picture
// fills the output, a start-up error box stands above the demo with the keyboard, and every
// ending leaves exit code 0 and no content folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "../app/appTestRun.h"
#include "../demo/demoContent.h"
#include "waylandSession.h"

namespace {

namespace fs = std::filesystem;
using waylandtest::HeadlessSway;
using waylandtest::OutputPicture;
using waylandtest::SessionDesc;
using waylandtest::TestKeyboard;
using waylandtest::TreeWindow;

constexpr int kDialogTimeoutMs = 20000;
constexpr int kDemoTimeoutMs = 90000;

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Mean absolute difference of two pictures of the same size (255 when they differ in size).
// Keeps the picture where VORTEX_DEMO_SHOTS names a folder.
void Save(const OutputPicture& picture, const std::string& name) {
  if (const char* dir = std::getenv("VORTEX_DEMO_SHOTS")) picture.Save(std::string(dir) + "/" + name + ".ppm");
}

double MeanDifference(const OutputPicture& a, const OutputPicture& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 255.0;
  double sum = 0.0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
  return sum / static_cast<double>(a.rgb.size());
}

struct Session {
  bool bXwayland;
  int iScale;
};

void PrintTo(const Session& s, std::ostream* os) { *os << (s.bXwayland ? "Xwayland" : "Wayland") << " x" << s.iScale; }

std::string SessionName(const Session& s) {
  return std::string(s.bXwayland ? "Xwayland" : "Wayland") + "AtScale" + std::to_string(s.iScale);
}

class VortexOnWayland : public ::testing::TestWithParam<Session> {
protected:
  void SetUp() override {
    for (const char* program : {"sway", "swaymsg", "grim"}) {
      if (!OnPath(program)) GTEST_SKIP() << program << " is not installed";
    }
    if (GetParam().bXwayland && (!OnPath("Xwayland") || (geteuid() == 0 && !OnPath("xhost")))) {
      GTEST_SKIP() << "Xwayland or xhost is not installed";
    }
    if (!fs::exists(apptest::VortexProgram())) GTEST_SKIP() << "the vortex program is not built";
    SessionDesc desc;
    desc.iScale = GetParam().iScale;
    desc.bXwayland = GetParam().bXwayland;
    m_sway = std::make_unique<HeadlessSway>(desc);
    ASSERT_TRUE(m_sway->Error().empty()) << m_sway->Error();
    m_keyboard = std::make_unique<TestKeyboard>(*m_sway);
    ASSERT_TRUE(m_keyboard->Ready()) << "the test keyboard did not come up";
  }

  void WriteArchive(const std::string& omit = "") {
    std::string why;
    const auto content = omit.empty() ? apptest::ArchiveContent::PreferGenerated : apptest::ArchiveContent::TestContent;
    ASSERT_TRUE(apptest::WriteArchive(m_dir.Path(), &why, content, omit)) << why;
  }

  // Starts the program, waits for its dialog to hold the keyboard, and starts the demo
  // with Return, as a user does.
  void StartDemo() {
    m_process = std::make_unique<apptest::VortexProcess>(m_dir.Path(), m_sway->ClientEnvironment());
    ASSERT_TRUE(m_process->Started());
    ASSERT_TRUE(m_sway->WaitForWindow("vexal", kDialogTimeoutMs)) << "no dialog; output:\n" << m_process->Output();
    ASSERT_TRUE(m_sway->WaitForFocus("vexal", 5000)) << "the dialog does not hold the keyboard";
    ASSERT_TRUE(m_keyboard->Press("Return"));
  }

  // Waits for a lit picture that keeps changing for two seconds.
  OutputPicture WaitForMovingPicture() {
    OutputPicture previous = m_sway->Grab();
    OutputPicture picture = previous;
    int changes = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDemoTimeoutMs);
    while (changes < 8 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      picture = m_sway->Grab();
      const bool lit = picture.Brightness() > 4.0 && previous.Brightness() > 4.0;
      changes = lit && MeanDifference(previous, picture) > 0.5 ? changes + 1 : 0;
      previous = picture;
    }
    EXPECT_GE(changes, 8) << "no moving picture; output:\n" << m_process->Output();
    return picture;
  }

  // Exit code 0, no sanitizer finding, demo.dat kept and the content folder gone.
  void ExpectCleanExit() {
    int code = -1;
    ASSERT_TRUE(m_process->WaitForExit(30000, &code)) << "the program did not end; output:\n" << m_process->Output();
    EXPECT_EQ(code, 0) << m_process->Output();
    const std::string output = m_process->Output();
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(m_dir.Path() / "demo.dat"));
    EXPECT_FALSE(fs::exists(m_dir.Path() / "vortex_data")) << "the content folder was left behind";
  }

  demotest::TempWorkDir m_dir;
  std::unique_ptr<HeadlessSway> m_sway;
  std::unique_ptr<TestKeyboard> m_keyboard;
  std::unique_ptr<apptest::VortexProcess> m_process;
};

// The picture covers the whole output at its size in pixels (every quadrant of the
// kaleidoscope is lit), in full screen; Escape ends it through the shutdown.
TEST_P(VortexOnWayland, ThePictureFillsTheOutputAndEscapeEndsTheDemo) {
  WriteArchive();
  StartDemo();
  TreeWindow window;
  ASSERT_TRUE(m_sway->WaitForWindow("vortex", kDemoTimeoutMs, &window)) << m_process->Output();
  const OutputPicture picture = WaitForMovingPicture();
  Save(picture, "wayland_demo_" + SessionName(GetParam()));
  EXPECT_EQ(picture.iWidth, 1280);
  EXPECT_EQ(picture.iHeight, 720);
  ASSERT_TRUE(m_sway->FindWindow("vortex", &window));
  EXPECT_TRUE(window.bFullscreen);
  EXPECT_TRUE(window.bFocused);
  const int w = picture.iWidth, h = picture.iHeight;
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w / 2, 0}, std::pair{0, h / 2}, std::pair{w / 2, h / 2}}) {
    EXPECT_GT(picture.Brightness(x, y, x + w / 2, y + h / 2), 4.0) << "the quadrant at " << x << ", " << y << " is dark";
  }
  ASSERT_TRUE(m_keyboard->Press("Escape"));
  ExpectCleanExit();
}

// A start-up error: the box is on the screen above the demo window and holds the
// keyboard, so Return (Escape on the scaled outputs) dismisses it, and the program ends
// through the shutdown.
TEST_P(VortexOnWayland, AStartUpErrorBoxStandsAboveTheDemoWithTheKeyboard) {
  WriteArchive("blur_PS.cso");
  StartDemo();
  TreeWindow box, demo;
  ASSERT_TRUE(m_sway->WaitForWindow("sysException", kDemoTimeoutMs, &box)) << "no box; output:\n"
                                                                         << m_process->Output();
  ASSERT_TRUE(m_sway->WaitForFocus("sysException", 5000)) << "the box does not hold the keyboard";
  ASSERT_TRUE(m_sway->FindWindow("sysException", &box));
  ASSERT_TRUE(m_sway->FindWindow("vortex", &demo)) << "the demo window is gone";
  EXPECT_TRUE(demo.bVisible);
  // On the screen: the box's middle shows the box's light face, not the demo's picture.
  const int scale = GetParam().iScale;
  const int cx = (box.iX + box.iWidth / 2) * scale, cy = (box.iY + box.iHeight / 2) * scale;
  OutputPicture picture;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    picture = m_sway->Grab();
  } while (picture.Brightness(cx - 8, cy - 8, cx + 8, cy + 8) <= 150.0 && std::chrono::steady_clock::now() < end);
  Save(picture, "wayland_box_" + SessionName(GetParam()));
  EXPECT_GT(picture.Brightness(cx - 8, cy - 8, cx + 8, cy + 8), 150.0) << "the box is not on the screen at " << box.iX << ", " << box.iY << " (" << box.iWidth << " x " << box.iHeight
      << ") in a picture of " << picture.iWidth << " x " << picture.iHeight;
  ASSERT_TRUE(m_keyboard->Press(GetParam().iScale == 1 ? "Return" : "Escape"));
  ExpectCleanExit();
  EXPECT_NE(m_process->Output().find("sysException: "), std::string::npos);
}

// kill, a close request and the compositor going away (a crash, a session that ends) end
// the demo through the shutdown as Escape does.
TEST_P(VortexOnWayland, SigtermCloseAndALostCompositorEndTheDemoTheNormalWay) {
  WriteArchive();
  for (const char* ending : {"SIGTERM", "close", "lost compositor"}) {
    SCOPED_TRACE(ending);
    StartDemo();
    ASSERT_TRUE(m_sway->WaitForWindow("vortex", kDemoTimeoutMs)) << m_process->Output();
    WaitForMovingPicture();
    if (ending == std::string("SIGTERM")) {
      ASSERT_TRUE(m_process->Signal(SIGTERM));
    } else if (ending == std::string("close")) {
      ASSERT_TRUE(m_sway->RequestClose("vortex"));
    } else {
      m_keyboard.reset();
      m_sway->Kill();
    }
    ExpectCleanExit();
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, VortexOnWayland,
                         ::testing::Values(Session{false, 1}, Session{false, 2}, Session{true, 1}, Session{true, 2}),
                         [](const ::testing::TestParamInfo<Session>& info) { return SessionName(info.param); });

}  // namespace
