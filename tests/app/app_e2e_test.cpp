// The demo program end to end on a private X server: the dialog, the start, frames on the
// screen, and each way of ending, always with exit code 0 and the content folder gone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../demo/demoContent.h"
#include "appTestRun.h"
#include "appTestX11.h"
#include "gpu/device.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;

// Mean of the colour channels in the rectangle [x0, x1) × [y0, y1), 0 … 255.
double RegionBrightness(const apptest::ScreenPicture& p, int x0, int y0, int x1, int y1) {
  double sum = 0.0;
  int64_t n = 0;
  for (int y = y0; y < std::min(y1, p.iHeight); ++y) {
    for (int x = x0; x < std::min(x1, p.iWidth); ++x) {
      const uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.iWidth + x) * 4];
      sum += (px[0] + px[1] + px[2]) / 3.0;
      ++n;
    }
  }
  return n ? sum / static_cast<double>(n) : 0.0;
}

void Save(const apptest::ScreenPicture& picture, const std::string& name) {
  if (const char* dir = std::getenv("VORTEX_DEMO_SHOTS")) picture.SavePng(std::string(dir) + "/" + name + ".png");
}

// Mean absolute difference of two pictures of the same size, 0 … 255 (255 when the sizes differ).
double MeanDifference(const apptest::ScreenPicture& a, const apptest::ScreenPicture& b) {
  if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 255.0;
  double sum = 0.0;
  for (size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
  return sum / static_cast<double>(a.rgba.size());
}

// Records whether something named vortex_data is ever created in a folder.
class CreationWatch {
public:
  explicit CreationWatch(const fs::path& dir) {
    m_fd = inotify_init1(IN_NONBLOCK);
    if (m_fd >= 0) inotify_add_watch(m_fd, dir.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~CreationWatch() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Valid() const { return m_fd >= 0; }
  bool SawContentFolder() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = read(m_fd, buffer, sizeof buffer);
      if (n <= 0) return m_bSeen;
      for (ssize_t i = 0; i < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + i);
        if (event->len > 0 && std::string(event->name) == "vortex_data") m_bSeen = true;
        i += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

private:
  int m_fd = -1;
  bool m_bSeen = false;
};

class VortexEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY (run under xvfb-run)";
    if (!fs::exists(apptest::VortexProgram())) GTEST_SKIP() << "the vortex program is not built";
    std::string why;
    ASSERT_TRUE(apptest::WriteArchive(m_dir.Path(), &why, apptest::ArchiveContent::PreferGenerated)) << why;
    m_server = std::make_unique<apptest::PrivateXServer>(m_iScreenWidth, m_iScreenHeight, m_iDepth);
    ASSERT_FALSE(m_server->Display().empty()) << "Xvfb did not start";
  }

  const std::string& Display() const { return m_server->Display(); }

  // Starts the program and waits for the dialog.
  unsigned long StartToDialog(std::unique_ptr<apptest::VortexProcess>& process) {
    process = std::make_unique<apptest::VortexProcess>(m_dir.Path(), Display());
    EXPECT_TRUE(process->Started());
    const unsigned long dialog = apptest::WaitForWindow(Display(), "vexal", 20000);
    EXPECT_NE(dialog, 0u) << "no settings dialog; output:\n" << process->Output();
    return dialog;
  }

  // From the dialog to the demo showing frames; full screen as the dialog proposes, or
  // windowed (the focus goes up from "Demo!" to the full-screen box, which Space clears).
  unsigned long StartDemo(std::unique_ptr<apptest::VortexProcess>& process, bool bWindowed = false) {
    const unsigned long dialog = StartToDialog(process);
    if (!dialog) return 0;
    // Give GTK a moment to map and focus the dialog, then take its picture.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Save(apptest::GrabScreen(Display()), "dialog");
    if (bWindowed) {
      for (const char* key : {"Up", "space", "Down"}) EXPECT_TRUE(apptest::PressKey(Display(), dialog, key));
    }
    EXPECT_TRUE(apptest::PressKey(Display(), dialog, "Return"));
    const unsigned long window = apptest::WaitForWindow(Display(), "vortex", 60000);
    EXPECT_NE(window, 0u) << "no demo window; output:\n" << process->Output();
    if (!window) return 0;
    // Frames: a picture that is not black and keeps moving for two seconds (the status
    // texts of the loading change only briefly, the loading picture stands still).
    apptest::ScreenPicture previous = apptest::GrabScreen(Display());
    apptest::ScreenPicture picture = previous;
    int changes = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (changes < 8 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      picture = apptest::GrabScreen(Display());
      const bool lit = picture.Brightness() > 4.0 && previous.Brightness() > 4.0;
      changes = lit && MeanDifference(previous, picture) > 0.5 ? changes + 1 : 0;
      previous = picture;
    }
    const bool moving = changes >= 8;
    Save(picture, "demo_running");
    EXPECT_TRUE(moving) << "no moving picture in the demo window";
    EXPECT_GT(picture.Brightness(), 4.0) << "the demo window stays black";
    return window;
  }

  // Waits for the end: exit code 0, no sanitizer finding, demo.dat kept and the content
  // folder gone, or holding exactly the user's files in lstUserFiles. A message box with
  // one of the forbidden captions fails at once, and so does its report on stderr.
  void ExpectCleanExit(apptest::VortexProcess& process, const std::vector<std::string>& lstUserFiles = {},
                       std::initializer_list<const char*> forbidden = {}) {
    int code = -1;
    bool bExited = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!bExited && std::chrono::steady_clock::now() < end) {
      bExited = process.WaitForExit(100, &code);
      for (const char* caption : forbidden) {
        ASSERT_EQ(apptest::FindWindowByName(Display(), caption), 0u)
            << "a \"" << caption << "\" window; output:\n" << process.Output();
      }
    }
    ASSERT_TRUE(bExited) << "the program did not end; output:\n" << process.Output();
    EXPECT_EQ(code, 0);
    // In the sanitizer build the program's own findings end up in its output.
    const std::string output = process.Output();
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    for (const char* caption : forbidden) EXPECT_EQ(output.find(std::string(caption) + ": "), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(m_dir.Path() / "demo.dat"));
    const fs::path data = m_dir.Path() / "vortex_data";
    if (lstUserFiles.empty()) {
      EXPECT_FALSE(fs::exists(data)) << "the content folder was left behind";
      return;
    }
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(data, error)) {
      left.push_back(entry.path().lexically_relative(data).string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, lstUserFiles) << "the content folder should hold only the user's files";
  }

  int m_iDepth = 24;  // of the private screen; set before SetUp, as its size is
  int m_iScreenWidth = kScreenWidth;
  int m_iScreenHeight = kScreenHeight;
  demotest::TempWorkDir m_dir;
  std::unique_ptr<apptest::PrivateXServer> m_server;
};

// A screen of depth 30, whose windows take only a 10-bit image format.
class VortexOnADeepScreen : public VortexEndToEnd {
protected:
  VortexOnADeepScreen() { m_iDepth = 30; }
};

// A desktop larger than the picture the CPU device draws live.
class VortexOnALargeScreen : public VortexEndToEnd {
protected:
  VortexOnALargeScreen() {
    m_iScreenWidth = 800;
    m_iScreenHeight = 600;
  }
};

TEST_F(VortexEndToEnd, ReturnStartsTheDemoAndEscapeEndsIt) {
  std::unique_ptr<apptest::VortexProcess> process;
  const unsigned long window = StartDemo(process);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(fs::exists(m_dir.Path() / "vortex_data")) << "the archive was not unpacked";
  ASSERT_TRUE(apptest::PressKey(Display(), window, "Escape"));
  ExpectCleanExit(*process);
}

TEST_F(VortexEndToEnd, ClosingTheWindowEndsTheDemo) {
  std::unique_ptr<apptest::VortexProcess> process;
  const unsigned long window = StartDemo(process);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(apptest::RequestClose(Display(), window));
  ExpectCleanExit(*process);
}

TEST_F(VortexEndToEnd, EscapeOnTheDialogUnpacksNothing) {
  CreationWatch watch(m_dir.Path());
  ASSERT_TRUE(watch.Valid());
  std::unique_ptr<apptest::VortexProcess> process;
  const unsigned long dialog = StartToDialog(process);
  ASSERT_NE(dialog, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(apptest::PressKey(Display(), dialog, "Escape"));
  ExpectCleanExit(*process);
  EXPECT_FALSE(watch.SawContentFolder()) << "the archive was unpacked after a cancelled dialog";
  EXPECT_EQ(apptest::FindWindowByName(Display(), "vortex"), 0u);
}

TEST_F(VortexEndToEnd, TheDialogTakesTheFocusSoReturnReachesIt) {
  // No window manager hands out the focus here, and keys go nowhere until a window takes it.
  ASSERT_TRUE(apptest::ClearFocus(Display()));
  std::unique_ptr<apptest::VortexProcess> process;
  const unsigned long dialog = StartToDialog(process);
  ASSERT_NE(dialog, 0u);
  ASSERT_TRUE(apptest::WaitForFocus(Display(), dialog, 5000)) << "the dialog did not take the keyboard focus";
  ASSERT_TRUE(apptest::TypeKey(Display(), "Return"));
  const unsigned long window = apptest::WaitForWindow(Display(), "vortex", 60000);
  ASSERT_NE(window, 0u) << "Return did not start the demo; output:\n" << process->Output();
  ASSERT_TRUE(apptest::RequestClose(Display(), window));
  ExpectCleanExit(*process);
}

TEST_F(VortexEndToEnd, WithoutADisplayItSaysSoAndEnds) {
  apptest::VortexProcess process(m_dir.Path(), "");
  int code = -1;
  ASSERT_TRUE(process.WaitForExit(30000, &code));
  EXPECT_EQ(code, 0);
  EXPECT_NE(process.Output().find("vortex: cannot show the settings dialog"), std::string::npos) << process.Output();
  EXPECT_FALSE(fs::exists(m_dir.Path() / "vortex_data"));
}

// kill, Ctrl+C and the end of the session end the demo as Escape does: the shutdown runs
// (full screen left, the content removed) and the exit code is 0; on the dialog they
// cancel it. A second Ctrl+C soon after the first does not cut that shutdown short.
TEST_F(VortexEndToEnd, TerminationSignalsEndTheDemoTheNormalWay) {
  struct Case {
    int iSignal;
    bool bWindowed;
    bool bTwice = false;  // again 50 ms later, as an impatient Ctrl+C does
  };
  // While the dialog waits: it goes as if cancelled.
  {
    std::unique_ptr<apptest::VortexProcess> process;
    ASSERT_NE(StartToDialog(process), 0u);
    ASSERT_TRUE(process->Signal(SIGTERM));
    ExpectCleanExit(*process);
    EXPECT_EQ(apptest::FindWindowByName(Display(), "vexal"), 0u);
  }
  for (const Case& c : {Case{SIGTERM, false}, Case{SIGINT, true}, Case{SIGHUP, false}, Case{SIGINT, false, true}}) {
    SCOPED_TRACE(strsignal(c.iSignal) + std::string(c.bWindowed ? ", windowed" : ", full screen") +
                 (c.bTwice ? ", twice" : ""));
    std::unique_ptr<apptest::VortexProcess> process;
    const unsigned long window = StartDemo(process, c.bWindowed);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(apptest::HasFixedSize(Display(), window), c.bWindowed);
    ASSERT_TRUE(process->Signal(c.iSignal));
    if (c.bTwice) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      process->Signal(c.iSignal);  // fails only when the program has ended already
    }
    ExpectCleanExit(*process);
    int width = 0, height = 0;
    apptest::ScreenSize(Display(), &width, &height);
    EXPECT_EQ(width, kScreenWidth);
    EXPECT_EQ(height, kScreenHeight);
    EXPECT_EQ(apptest::FindWindowByName(Display(), "vortex"), 0u);
  }
}

// The display going away without a signal first (logging out from the desktop's menu, a
// crashed server) ends the program through the same shutdown, exit code 0, the content
// removed; on the dialog, nothing was unpacked yet.
TEST_F(VortexEndToEnd, LosingTheDisplayEndsTheDemoTheNormalWay) {
  struct Case {
    const char* szWhen;
    int iServerSignal;
    bool bDemo;
    bool bWindowed;
  };
  for (const Case& c : {Case{"on the dialog", SIGTERM, false, false}, Case{"full screen", SIGKILL, true, false},
                        Case{"windowed", SIGTERM, true, true}}) {
    SCOPED_TRACE(std::string(c.szWhen) + ", server ended by " + strsignal(c.iServerSignal));
    if (!m_server) m_server = std::make_unique<apptest::PrivateXServer>(m_iScreenWidth, m_iScreenHeight, m_iDepth);
    ASSERT_FALSE(Display().empty()) << "Xvfb did not start";
    std::unique_ptr<apptest::VortexProcess> process;
    if (c.bDemo) {
      ASSERT_NE(StartDemo(process, c.bWindowed), 0u);
    } else {
      ASSERT_NE(StartToDialog(process), 0u);
    }
    m_server->Stop(c.iServerSignal);
    ExpectCleanExit(*process);
    m_server.reset();
  }
}

// A folder named vortex_data that the user made holds their notes: neither a cancelled
// dialog nor a run deletes them, and the run takes away everything it unpacked there.
TEST_F(VortexEndToEnd, TheUsersOwnContentFolderKeepsTheirFiles) {
  const fs::path data = m_dir.Path() / "vortex_data";
  fs::create_directories(data / "drafts");
  std::ofstream(data / "notes.txt") << "the user's notes";
  std::ofstream(data / "drafts" / "scene.txt") << "the user's draft";
  const std::vector<std::string> mine{"drafts", "drafts/scene.txt", "notes.txt"};

  std::unique_ptr<apptest::VortexProcess> process;
  const unsigned long dialog = StartToDialog(process);
  ASSERT_NE(dialog, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(apptest::PressKey(Display(), dialog, "Escape"));
  ExpectCleanExit(*process, mine);

  const unsigned long window = StartDemo(process);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(fs::exists(data / "blur_PS.cso")) << "the archive was not unpacked";
  ASSERT_TRUE(apptest::PressKey(Display(), window, "Escape"));
  ExpectCleanExit(*process, mine);
  std::ifstream notes(data / "notes.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "the user's notes");
}

// The device and its swap chain come up (no "rock'n'error" about the device step), the
// demo loads, and a close request ends it with exit code 0. The screen is not
// looked at: lavapipe's presenter shows nothing on a depth-30 window.
TEST_F(VortexOnADeepScreen, TheDemoStartsAndClosingEndsIt) {
  std::unique_ptr<apptest::VortexProcess> process;
  const unsigned long dialog = StartToDialog(process);
  ASSERT_NE(dialog, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(apptest::PressKey(Display(), dialog, "Return"));
  const unsigned long window = apptest::WaitForWindow(Display(), "vortex", 60000);
  ASSERT_NE(window, 0u) << "no demo window; output:\n" << process->Output();
  // A close request rather than a key: it reaches the demo window alone, never a box.
  ASSERT_TRUE(apptest::RequestClose(Display(), window));
  ExpectCleanExit(*process, {}, {"rock'n'error", "sysException"});
}

// On the CPU device the picture is drawn at the size this machine holds at 30 frames a
// second (measured at start-up) and the present scales it onto the whole window: the
// program says the size once, with the mode's aspect, and the window is lit beyond the
// rectangle that an unscaled picture of that size would cover.
TEST_F(VortexOnALargeScreen, TheCpuDevicesSmallerPictureFillsTheWindow) {
  gpu::AdapterInfo adapter;
  if (FAILED(gpu::GetPreferredAdapterInfo(&adapter)) || !adapter.Software) GTEST_SKIP() << "not the CPU device";
  std::unique_ptr<apptest::VortexProcess> process;
  const unsigned long window = StartDemo(process);
  ASSERT_NE(window, 0u);
  const apptest::ScreenPicture picture = apptest::GrabScreen(Display());
  Save(picture, "demo_scaled");
  ASSERT_TRUE(apptest::PressKey(Display(), window, "Escape"));
  ExpectCleanExit(*process);
  const std::string output = process->Output();
  const std::string scaled = ", scaled to " + std::to_string(m_iScreenWidth) + " x " + std::to_string(m_iScreenHeight);
  const std::string lead = "renders the picture at ";
  const size_t first = output.find(lead);
  if (first == std::string::npos) {
    // A machine that holds the whole mode draws it unscaled and says nothing.
    EXPECT_GT(RegionBrightness(picture, 0, 0, m_iScreenWidth, m_iScreenHeight), 4.0) << output;
    return;
  }
  EXPECT_EQ(output.find(lead, first + 1), std::string::npos) << "said twice";
  int width = 0;
  int height = 0;
  ASSERT_EQ(std::sscanf(output.c_str() + first + lead.size(), "%d x %d", &width, &height), 2) << output;
  EXPECT_NE(output.find(std::to_string(width) + " x " + std::to_string(height) + scaled, first), std::string::npos)
      << output;
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  EXPECT_LE(width, m_iScreenWidth);
  EXPECT_LE(height, m_iScreenHeight);
  EXPECT_TRUE(width < m_iScreenWidth || height < m_iScreenHeight) << output;
  EXPECT_NEAR(double(width) / height, double(m_iScreenWidth) / m_iScreenHeight, 2.0 / height);
  if (width < m_iScreenWidth) {
    EXPECT_GT(RegionBrightness(picture, width, 0, m_iScreenWidth, m_iScreenHeight), 4.0);
  }
  if (height < m_iScreenHeight) {
    EXPECT_GT(RegionBrightness(picture, 0, height, m_iScreenWidth, m_iScreenHeight), 4.0);
  }
}

}  // namespace
