/*
 * Starts child programs with posix_spawn and reads back what they leave behind. A blocking run
 * sends stdout and stderr to files in a temporary folder, waits for the child, and loads the files
 * before the folder goes. A background run shares the same spawn step but discards the output and
 * leaves the waiting to the caller. Process parentage is read from /proc.
 */
#include "tool_process.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tooltest {

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vortex-tooltest-XXXXXX").string();
  // mkdtemp fills in the X's inside pattern itself. If it fails, m_path stays empty, and the
  // destructor takes that as nothing to remove.
  if (::mkdtemp(pattern.data())) m_path = pattern;
}

TempFolder::~TempFolder() {
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::error_code ec;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

namespace {

pid_t Spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
            const std::filesystem::path& cwd, const std::vector<std::string>& env, const std::filesystem::path& out,
            const std::filesystem::path& err) {
  // Inherited entries are dropped when env names the same variable: with HOME=/a inherited and
  // HOME=/b in env, the child gets just HOME=/b.
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& extra : env) replaced = replaced || extra.substr(0, extra.find('=')) == name;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), env.begin(), env.end());

  std::vector<std::string> argvText = {program.string()};
  argvText.insert(argvText.end(), args.begin(), args.end());
  // These arrays point into argvText and environment, so neither may change from here until the
  // spawn. Both must end in a null pointer.
  std::vector<char*> argv, envp;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in the order added. The output files are opened before the
  // directory change, so a relative out or err is resolved against this process's directory, not
  // cwd.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

ToolResult RunTool(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd, const std::vector<std::string>& env) {
  ToolResult result;
  // Must outlive both ReadAll calls below, since its destructor deletes the output files. Files,
  // unlike pipes, need no draining while the child runs.
  TempFolder io;
  const std::filesystem::path out = io.Path() / "stdout.txt";
  const std::filesystem::path err = io.Path() / "stderr.txt";
  const pid_t pid = Spawn(program, args, cwd, env, out, err);
  if (pid < 0) return result;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  return result;
}

pid_t StartTool(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& cwd, const std::vector<std::string>& env) {
  return Spawn(program, args, cwd, env, "/dev/null", "/dev/null");
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only the all-digit names in /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (comm) state ppid …"; the command name may hold spaces and parentheses.
    const std::string stat = ReadAll(entry.path() / "stat");
    // Searching for the last parenthesis copes with odd names: for "12 (a) b) S 7" the scan starts
    // at " S 7" and finds parent 7. A process that ended meanwhile reads as empty text and is
    // skipped.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == pid) {
      children.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return children;
}

std::filesystem::path CaptureTool() { return std::filesystem::path(VORTEX_BINARY_DIR) / "tools" / "vortex-capture"; }

}  // namespace tooltest
