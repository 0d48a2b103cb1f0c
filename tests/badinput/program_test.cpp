// The real vortex program in a folder of its own on a private X server, against the
// environment going wrong: no archive, a read-only folder, no GPU driver, a display that
// is not there, no sound device, a content folder left behind with links in it or that is
// itself a link. Each ends with exit code 0, a clear report where one is due, and nothing
// of the user's touched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../app/appTestX11.h"
#include "../demo/demoContent.h"
#include "badinputArchive.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;

fs::path VortexProgram() { return fs::path(VORTEX_BINARY_DIR) / "app" / "vortex"; }
fs::path GeneratedArchive() { return fs::path(VORTEX_BINARY_DIR) / "assets" / "demo.dat"; }

// The program as a child with dir as its current directory and the given environment
// on top of ours. With bNoOverride it runs without the power to write where the
// permissions forbid it, even as root.
class Program {
public:
  Program(const fs::path& dir, const std::map<std::string, std::string>& env, bool bNoOverride)
      : m_log(fs::temp_directory_path() / ("vortex-badinput-" + std::to_string(getpid()) + ".log")) {
    const std::string program = VortexProgram().string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
      }
      if (chdir(dir.c_str()) != 0) _exit(126);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      if (bNoOverride) {
        prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
        prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        prctl(PR_CAPBSET_DROP, CAP_FOWNER, 0, 0, 0);
      }
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    m_iPid = pid;
  }
  ~Program() {
    if (m_iPid > 0) {
      kill(m_iPid, SIGKILL);
      int status = 0;
      waitpid(m_iPid, &status, 0);
    }
    std::error_code error;
    fs::remove(m_log, error);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Waits up to iTimeoutMs; true with the exit code when the program ended by itself.
  bool WaitForExit(int iTimeoutMs, int* pCode) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
    while (Running() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (Running() || !m_bExited) return false;
    *pCode = m_iExitCode;
    return true;
  }
  // False once the program has ended (its status is kept for WaitForExit).
  bool Running() {
    if (m_iPid <= 0) return false;
    int status = 0;
    if (waitpid(m_iPid, &status, WNOHANG) != m_iPid) return true;
    m_iPid = -1;
    m_bExited = WIFEXITED(status);
    m_iExitCode = m_bExited ? WEXITSTATUS(status) : -1;
    return false;
  }
  std::string Output() const {
    std::ifstream in(m_log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

private:
  int m_iPid = -1;
  bool m_bExited = false;
  int m_iExitCode = -1;
  fs::path m_log;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

class ProgramBadInput : public ::testing::Test {
protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY (run under xvfb-run)";
    if (!fs::exists(VortexProgram())) GTEST_SKIP() << "the vortex program is not built";
    if (!fs::exists(GeneratedArchive())) GTEST_SKIP() << "demo.dat is not built";
    m_server = std::make_unique<apptest::PrivateXServer>(kScreenWidth, kScreenHeight);
    ASSERT_FALSE(m_server->Display().empty()) << "Xvfb did not start";
  }

  const std::string& Display() const { return m_server->Display(); }

  void CopyArchive() { fs::copy_file(GeneratedArchive(), m_dir.Path() / "demo.dat"); }

  std::unique_ptr<Program> Start(std::map<std::string, std::string> env = {}, bool bNoOverride = false) {
    env.emplace("DISPLAY", Display());
    env.emplace("SDL_AUDIODRIVER", "dummy");
    return std::make_unique<Program>(m_dir.Path(), env, bNoOverride);
  }

  // Answers the settings dialog with Return.
  void PassTheDialog(Program& program) {
    const unsigned long dialog = apptest::WaitForWindow(Display(), "vexal", 20000);
    ASSERT_NE(dialog, 0u) << "no settings dialog; output:\n" << program.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(apptest::PressKey(Display(), dialog, "Return"));
  }

  // Waits for the message box with this caption, which takes the keyboard itself, and
  // dismisses it with Return typed wherever the focus is.
  void DismissBox(Program& program, const std::string& caption) {
    const unsigned long box = apptest::WaitForWindow(Display(), caption, 60000);
    ASSERT_NE(box, 0u) << "no \"" << caption << "\" box; output:\n" << program.Output();
    EXPECT_TRUE(program.Running()) << "the box must wait for the user";
    ASSERT_TRUE(apptest::WaitForFocus(Display(), box, 5000)) << "the box did not take the keyboard focus";
    ASSERT_TRUE(apptest::TypeKey(Display(), "Return"));
    EXPECT_NE(program.Output().find(caption + ": "), std::string::npos) << "the report is not on stderr";
  }

  // Exit code 0, no sanitizer finding, and the content folder gone unless the user's own
  // things keep it (bFolderStays).
  void ExpectExitZero(Program& program, bool bFolderStays = false) {
    int code = -1;
    ASSERT_TRUE(program.WaitForExit(60000, &code)) << "the program did not end; output:\n" << program.Output();
    EXPECT_EQ(code, 0);
    const std::string output = program.Output();
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    if (!bFolderStays) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(m_dir.Path() / "vortex_data"))) << "the content folder was left behind";
    }
  }

  demotest::TempWorkDir m_dir;
  std::unique_ptr<apptest::PrivateXServer> m_server;
};

TEST_F(ProgramBadInput, WithoutDemoDatTheExceptionBoxWaitsThenItEnds) {
  auto program = Start();
  PassTheDialog(*program);
  DismissBox(*program, "sysException");
  ExpectExitZero(*program);
  EXPECT_TRUE(fs::is_empty(m_dir.Path()));
}

TEST_F(ProgramBadInput, AReadOnlyFolderFailsClearlyAndLosesNothing) {
  CopyArchive();
  WriteText(m_dir.Path() / "notes.txt", "the user's notes");
  const std::string archive = ReadText(m_dir.Path() / "demo.dat");
  fs::permissions(m_dir.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Writable again however the test ends, so the folder can be removed.
  struct Restore {
    fs::path dir;
    ~Restore() {
      std::error_code error;
      fs::permissions(dir, fs::perms::owner_all, error);
    }
  } restore{m_dir.Path()};
  auto program = Start({}, true);
  PassTheDialog(*program);
  // Nothing could be unpacked, so the first shader is missing.
  DismissBox(*program, "sysException");
  ExpectExitZero(*program);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(m_dir.Path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"demo.dat", "notes.txt"}));
  EXPECT_EQ(ReadText(m_dir.Path() / "demo.dat"), archive);
  EXPECT_EQ(ReadText(m_dir.Path() / "notes.txt"), "the user's notes");
}

TEST_F(ProgramBadInput, WithoutAnyGpuDriverTheDeviceStepBoxWaitsThenItEnds) {
  CopyArchive();
  auto program = Start({{"VK_ICD_FILENAMES", "/nonexistent/icd.json"}, {"VK_DRIVER_FILES", "/nonexistent/icd.json"}});
  PassTheDialog(*program);
  DismissBox(*program, "rock'n'error");
  ExpectExitZero(*program);
}

// The content folder is a link to a folder of the user's: nothing is unpacked through it
// (so the first shader is missing), and the link is the user's too, so it stays.
TEST_F(ProgramBadInput, AContentFolderThatLinksElsewhereIsNeitherFilledNorEmptied) {
  CopyArchive();
  const fs::path outside = m_dir.Path() / "outside";
  fs::create_directories(outside);
  WriteText(outside / "keep.txt", "the user's file");
  fs::create_directory_symlink("outside", m_dir.Path() / "vortex_data");
  auto program = Start();
  PassTheDialog(*program);
  DismissBox(*program, "sysException");
  ExpectExitZero(*program, true);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(m_dir.Path() / "vortex_data")));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(outside)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"keep.txt"}));
  EXPECT_EQ(ReadText(outside / "keep.txt"), "the user's file");
}

// A display that is named but not there (the unset one is the application's own test).
TEST_F(ProgramBadInput, ADisplayThatIsNotThereIsReportedOnStderr) {
  CopyArchive();
  Program program(m_dir.Path(), {{"DISPLAY", ":9999"}, {"SDL_AUDIODRIVER", "dummy"}}, false);
  ExpectExitZero(program);
  EXPECT_NE(program.Output().find("vortex: cannot show the settings dialog"), std::string::npos) << program.Output();
  EXPECT_TRUE(fs::exists(m_dir.Path() / "demo.dat"));
}

// A folder left by an earlier run: its stale shader is overwritten (or the start-up would
// fail on it), links in it are neither written through nor followed, the one that is not
// at an entry's name stays, and the user's files elsewhere stay as they were. The sound
// driver asked for does not exist, so the demo runs silent.
TEST_F(ProgramBadInput, AStaleContentFolderWithLinksAndNoSoundDevice) {
  CopyArchive();
  const fs::path data = m_dir.Path() / "vortex_data";
  const fs::path outside = m_dir.Path() / "outside";
  fs::create_directories(data);
  fs::create_directories(outside);
  WriteText(data / "blur_PS.cso", "stale bytes of an older run");
  WriteText(outside / "song.mp3", "the user's song");
  WriteText(outside / "keep.txt", "the user's file");
  WriteText(m_dir.Path() / "notes.txt", "the user's notes");
  fs::create_symlink("../outside/song.mp3", data / "moontide.mp3");
  fs::create_symlink("../outside", data / "linked");

  auto program = Start({{"SDL_AUDIODRIVER", "no-such-driver"}});
  PassTheDialog(*program);
  const unsigned long window = apptest::WaitForWindow(Display(), "vortex", 60000);
  ASSERT_NE(window, 0u) << "no demo window; output:\n" << program->Output();
  EXPECT_NE(ReadText(data / "blur_PS.cso"), "stale bytes of an older run");
  // Escape is read by the first frame, once loading is over.
  ASSERT_TRUE(apptest::PressKey(Display(), window, "Escape"));
  ExpectExitZero(*program, true);
  EXPECT_EQ(apptest::FindWindowByName(Display(), "sysException"), 0u);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(data)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"linked"}));
  EXPECT_EQ(ReadText(outside / "song.mp3"), "the user's song");
  EXPECT_EQ(ReadText(outside / "keep.txt"), "the user's file");
  EXPECT_EQ(ReadText(m_dir.Path() / "notes.txt"), "the user's notes");
  EXPECT_TRUE(fs::exists(m_dir.Path() / "demo.dat"));
}

}  // namespace
