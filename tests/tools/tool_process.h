#pragma once
// Runs a program of the build with arguments and extra environment, collecting its exit
// status, stdout and stderr; and a private temporary folder for its files.
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tooltest {

struct ToolResult {
  int status = -1;  // exit code, or -1 when it did not exit normally
  std::string out, err;
};

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return m_path; }

private:
  std::filesystem::path m_path;
};

// The program at `program` with `args`, current directory `cwd`, the environment plus
// `env` ("NAME=value" entries replace variables of the same name).
ToolResult RunTool(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd, const std::vector<std::string>& env = {});

// Starts the program as RunTool does, with its stdout and stderr thrown away, and returns
// at once: the process id, or -1 when it could not be started.
pid_t StartTool(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& cwd, const std::vector<std::string>& env = {});

// The processes whose parent is `pid`.
std::vector<pid_t> ChildrenOf(pid_t pid);

// The build's vortex-capture.
std::filesystem::path CaptureTool();

}  // namespace tooltest
