/*
 * Puts demo.dat into a folder and runs the demo program there as a forked child whose stdout and
 * stderr go to vortex.log. The archive is copied from the build's generated one or packed from a
 * temporary staging tree. The process methods share m_iPid: it is positive until the child has
 * been reaped, and from then on signals and waits return false.
 */
#include "appTestRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "../demo/demoContent.h"
#include "content/sysArchiveWriter.h"

namespace apptest {

namespace fs = std::filesystem;

fs::path VortexProgram() { return fs::path(VORTEX_BINARY_DIR) / "app" / "vortex"; }

namespace {

fs::path GeneratedArchive() { return fs::path(VORTEX_BINARY_DIR) / "assets" / "demo.dat"; }

}  // namespace

bool UsesGeneratedContent() {
  std::error_code error;
  return fs::is_regular_file(GeneratedArchive(), error);
}

bool WriteArchive(const fs::path& dir, std::string* pWhy, ArchiveContent content, const std::string& omit) {
  if (content == ArchiveContent::PreferGenerated && omit.empty() && UsesGeneratedContent()) {
    std::error_code error;
    fs::copy_file(GeneratedArchive(), dir / "demo.dat", fs::copy_options::overwrite_existing, error);
    if (error) *pWhy = "cannot copy demo.dat: " + error.message();
    return !error;
  }
  const fs::path staging = dir / "staging";
  if (!demotest::WriteDemoContent(staging, omit)) {
    *pWhy = "the shaders are not built";
    return false;
  }
  std::string error;
  const bool packed = sysPackContentFolder(dir / "demo.dat", staging / "vortex_data", error);
  // Removal errors go to a separate variable, so they neither change the result nor replace the
  // packing error.
  std::error_code ignored;
  fs::remove_all(staging, ignored);
  if (!packed) *pWhy = "cannot pack demo.dat: " + error;
  return packed;
}

VortexProcess::VortexProcess(const fs::path& dir, const std::string& strDisplay)
    : VortexProcess(dir, {{"DISPLAY", strDisplay}, {"WAYLAND_DISPLAY", ""}}) {}

VortexProcess::VortexProcess(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& env)
    : m_log(dir / "vortex.log") {
  const std::string program = VortexProgram().string();
  const pid_t pid = fork();
  if (pid == 0) {
    // Started() reports only the fork; a failed chdir or exec shows up later as exit code 126 or
    // 127.
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int fd = open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  m_iPid = pid;
}

VortexProcess::~VortexProcess() {
  if (m_iPid > 0) {
    kill(m_iPid, SIGKILL);
    int status = 0;
    // Reaps the killed child, which would otherwise stay a zombie.
    waitpid(m_iPid, &status, 0);
  }
}

bool VortexProcess::Signal(int iSignal) { return m_iPid > 0 && kill(m_iPid, iSignal) == 0; }

bool VortexProcess::WaitForExit(int iTimeoutMs, int* pExitCode) {
  if (m_iPid <= 0) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
  // With a timeout of 100 the child is polled at about 0 and 50 ms; an exit during the last sleep
  // is found by the next call.
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    const pid_t done = waitpid(m_iPid, &status, WNOHANG);
    if (done == m_iPid) {
      // Once reaped, the id may go to another process, so the destructor must not kill it.
      m_iPid = -1;
      if (!WIFEXITED(status)) return false;
      *pExitCode = WEXITSTATUS(status);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Rereads the whole log on each call, also after the exit; an absent log gives an empty string.
std::string VortexProcess::Output() const {
  std::ifstream in(m_log);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace apptest
