#pragma once
// Running the demo program in a folder of its own for the application tests, and the
// content archive it unpacks there.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace apptest {

// The built demo program.
std::filesystem::path VortexProgram();

// What demo.dat is made of.
enum class ArchiveContent {
  PreferGenerated,  // the content generator's archive when the build has one
  TestContent,      // a small archive of the build's shaders and pictures and scenes made by code
};

// Writes dir/demo.dat; with `omit` (test content only) that file is left out. False with
// the reason in *pWhy.
bool WriteArchive(const std::filesystem::path& dir, std::string* pWhy, ArchiveContent content,
                  const std::string& omit = "");

// True when the archive written is the content generator's.
bool UsesGeneratedContent();

// The demo running as a child process with dir as its current directory.
class VortexProcess {
public:
  // On the X server strDisplay alone, whatever Wayland session the tests run in.
  VortexProcess(const std::filesystem::path& dir, const std::string& strDisplay);
  // With the environment changed by env: each variable set to its value, or removed
  // where the value is empty (SDL_AUDIODRIVER is dummy unless env names it).
  VortexProcess(const std::filesystem::path& dir, const std::vector<std::pair<std::string, std::string>>& env);
  // Kills the child if it still runs.
  ~VortexProcess();
  VortexProcess(const VortexProcess&) = delete;
  VortexProcess& operator=(const VortexProcess&) = delete;

  bool Started() const { return m_iPid > 0; }
  // Sends the signal to the running child; false when it is not running.
  bool Signal(int iSignal);
  // Waits up to iTimeoutMs for the exit; true with its code when it ended normally.
  bool WaitForExit(int iTimeoutMs, int* pExitCode);
  // What the program wrote on stdout and stderr so far.
  std::string Output() const;

private:
  int m_iPid = -1;
  std::filesystem::path m_log;
};

}  // namespace apptest
