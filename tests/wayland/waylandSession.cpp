/*
 * Runs a headless sway in a private folder and lets tests start clients in it, inspect its
 * windows, grab its output and type keys. The constructor writes a config, forks the compositor
 * and waits for a session file that names its displays; a failure at any stage is left as text in
 * m_strError. Queries then go through Run, which starts swaymsg or grim with the session's
 * environment and collects stdout. The keyboard is a separate helper process driven over two
 * pipes, one request line and one reply line at a time.
 */
#include "waylandSession.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace waylandtest {

namespace fs = std::filesystem;

namespace {

// sway refuses to run as root; as root the compositor runs as nobody.
constexpr uid_t kUnprivilegedId = 65534;
// The first limit covers sway's whole start-up, the second a single reply line from the keyboard
// helper.
constexpr int kStartTimeoutMs = 20000;
constexpr int kReplyTimeoutMs = 10000;

bool IsRoot() { return geteuid() == 0; }

// An empty value means the variable is removed, not set to nothing. It is called in forked
// children before exec, so the test process keeps its own environment.
void ApplyEnvironment(const std::vector<std::pair<std::string, std::string>>& env) {
  for (const auto& [name, value] : env) {
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
}

// Waits up to iTimeoutMs for the child to end; true when it did.
bool Reap(pid_t pid, int iTimeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
  // WNOHANG makes waitpid return at once, so the deadline is checked about every 20 ms. A true
  // result also means the pid has been reaped and must not be signalled again.
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Gives the process 5 seconds to end by itself after SIGTERM, then forces it, so a call can take
// about 10 seconds.
void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  if (Reap(pid, 5000)) return;
  kill(pid, SIGKILL);
  Reap(pid, 5000);
}

// Walks the tree depth first, adding a container before its children. Nodes of other types, and
// containers whose name is null, add no entry but are still descended into.
void CollectWindows(const nlohmann::json& node, bool bFloating, std::vector<TreeWindow>* pOut) {
  const std::string type = node.value("type", "");
  if ((type == "con" || type == "floating_con") && node.contains("name") && node["name"].is_string()) {
    TreeWindow w;
    w.strName = node["name"].get<std::string>();
    w.bVisible = node.value("visible", false);
    w.bFocused = node.value("focused", false);
    w.bFullscreen = node.value("fullscreen_mode", 0) != 0;
    w.bFloating = bFloating;
    const nlohmann::json& rect = node["rect"];
    w.iX = rect.value("x", 0);
    w.iY = rect.value("y", 0);
    w.iWidth = rect.value("width", 0);
    w.iHeight = rect.value("height", 0);
    pOut->push_back(w);
  }
  for (const char* list : {"nodes", "floating_nodes"}) {
    if (!node.contains(list)) continue;
    // The first letter tells "floating_nodes" from "nodes". Once set, the flag passes down, so a
    // window nested inside a floating container counts as floating too.
    for (const nlohmann::json& child : node[list]) CollectWindows(child, bFloating || list[0] == 'f', pOut);
  }
}

// "P6 <width> <height> 255" and the rows, as grim writes them.
OutputPicture ParsePpm(const std::string& data) {
  OutputPicture picture;
  std::istringstream in(data);
  std::string magic;
  int maxValue = 0;
  in >> magic >> picture.iWidth >> picture.iHeight >> maxValue;
  // Any header other than a positive size with 8-bit samples gives an empty picture, which callers
  // can tell by its empty rgb.
  if (magic != "P6" || maxValue != 255 || picture.iWidth <= 0 || picture.iHeight <= 0) return {};
  in.get();  // the one white-space character before the pixels
  // Three bytes per pixel: a 2x1 picture needs 6. The cast comes first so that the product is
  // computed in size_t rather than int.
  const size_t bytes = static_cast<size_t>(picture.iWidth) * picture.iHeight * 3;
  const auto start = static_cast<size_t>(in.tellg());
  // Truncated pixel data is rejected as a whole; bytes after the last row are ignored.
  if (data.size() < start + bytes) return {};
  picture.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(start),
                     data.begin() + static_cast<std::ptrdiff_t>(start + bytes));
  return picture;
}

}  // namespace

// Averages the three channels over a rectangle whose x1 and y1 are exclusive, on a scale of 0 to
// 255; a pixel of 30, 60, 90 counts as 60. The rectangle is clipped to the picture, so x from -5
// to 10 in a width of 8 covers columns 0 to 7. Nothing left after clipping gives 0.
double OutputPicture::Brightness(int x0, int y0, int x1, int y1) const {
  double sum = 0.0;
  int64_t n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, iHeight); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, iWidth); ++x) {
      // Rows are packed without padding: in a width of 4, pixel x=1, y=2 starts at byte (2 * 4 +
      // 1) * 3 = 27.
      const uint8_t* px = &rgb[(static_cast<size_t>(y) * iWidth + x) * 3];
      sum += (px[0] + px[1] + px[2]) / 3.0;
      ++n;
    }
  }
  return n ? sum / static_cast<double>(n) : 0.0;
}

// Writes the same P6 form that ParsePpm accepts. An empty picture or a path that cannot be opened
// gives false.
bool OutputPicture::Save(const std::string& path) const {
  if (rgb.empty()) return false;
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << iWidth << " " << iHeight << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  return static_cast<bool>(out);
}

HeadlessSway::HeadlessSway(const SessionDesc& desc) {
  char pattern[] = "/tmp/vortex-sway-XXXXXX";
  if (!mkdtemp(pattern)) {
    m_strError = "cannot make a folder for the compositor";
    return;
  }
  m_dir = pattern;
  m_runtime = m_dir / "run";
  fs::create_directory(m_runtime);
  // The runtime folder must be closed to other users, as XDG_RUNTIME_DIR requires, while the
  // folder around it stays readable.
  fs::permissions(m_runtime, fs::perms::owner_all);
  fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  const bool root = IsRoot();
  if (root && (chown(m_dir.c_str(), kUnprivilegedId, kUnprivilegedId) != 0 ||
               chown(m_runtime.c_str(), kUnprivilegedId, kUnprivilegedId) != 0)) {
    m_strError = "cannot hand the compositor's folder to an unprivileged user";
    return;
  }

  // The session's variables are written once the compositor runs its start-up commands,
  // after Xwayland has let this process's user in (its own user alone may connect).
  const fs::path session = m_runtime / "session";
  std::string startup;
  if (desc.bXwayland && root) startup += "xhost +si:localuser:root >/dev/null; ";
  // The text goes to a .part file first and is then renamed, so the wait loop below cannot see the
  // session file before its content is complete.
  startup += "echo \"$WAYLAND_DISPLAY $DISPLAY\" > " + session.string() + ".part && mv " + session.string() +
             ".part " + session.string();
  const fs::path config = m_dir / "config";
  {
    // The inner block closes the stream, so the config is on disk before sway is started.
    std::ofstream out(config);
    out << "output * resolution " << desc.iWidth << "x" << desc.iHeight << " scale " << desc.iScale << "\n";
    out << "xwayland " << (desc.bXwayland ? "force" : "disable") << "\n";
    // The single quotes hand the whole command to sh as one argument, so startup must not contain
    // a single quote itself.
    out << "exec sh -c '" << startup << "'\n";
  }
  // When running as root, this file belongs to root, and the unprivileged compositor can read it
  // only through the permission for others.
  fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);

  const fs::path log = m_dir / "sway.log";
  const pid_t pid = fork();
  if (pid == 0) {
    // Opened before the user is changed. The log is what m_strError quotes if sway ends early.
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    // The empty entries remove any surrounding session's displays and socket, so that sway does
    // not pick them up.
    ApplyEnvironment({{"WLR_BACKENDS", "headless"},
                      {"WLR_LIBINPUT_NO_DEVICES", "1"},
                      {"WLR_RENDERER", "pixman"},
                      {"XDG_RUNTIME_DIR", m_runtime.string()},
                      {"HOME", m_dir.string()},
                      {"WAYLAND_DISPLAY", ""},
                      {"DISPLAY", ""},
                      {"SWAYSOCK", ""}});
    // The order matters: after setuid the process may no longer change its groups. If any step
    // fails the child exits instead of starting sway as root.
    if (root && (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0)) {
      _exit(126);
    }
    execlp("sway", "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
    // _exit leaves without running the exit handlers or flushing the stdio buffers copied from the
    // parent by fork.
    _exit(127);
  }
  if (pid < 0) {
    m_strError = "cannot start sway";
    return;
  }
  m_iPid = pid;

  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (!fs::exists(session) && std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(m_iPid, &status, WNOHANG) == m_iPid) {
      // The child has been reaped by this waitpid, so the pid is forgotten and the destructor will
      // not signal it.
      m_iPid = -1;
      std::ifstream in(log);
      m_strError = "sway ended at its start: " + std::string(std::istreambuf_iterator<char>(in), {});
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Holds two words, such as "wayland-1 :0". Without an X display the second is absent and
  // m_strX11Display stays empty. After a timeout the file is missing and both stay empty, which
  // the check below reports.
  std::ifstream in(session);
  in >> m_strWaylandDisplay >> m_strX11Display;
  for (const auto& entry : fs::directory_iterator(m_runtime)) {
    const std::string name = entry.path().filename().string();
    // The rest of the socket's name varies from run to run, so it is found by its prefix.
    if (name.rfind("sway-ipc.", 0) == 0) m_strSwaySocket = entry.path().string();
  }
  if (m_strWaylandDisplay.empty() || m_strSwaySocket.empty() || (desc.bXwayland && m_strX11Display.empty())) {
    m_strError = "sway did not come up in time (see " + log.string() + ")";
  }
}

HeadlessSway::~HeadlessSway() {
  // The compositor is stopped before its folder, which holds its sockets and log, is removed.
  if (m_iPid > 0) Stop(m_iPid);
  std::error_code ignored;
  if (!m_dir.empty()) fs::remove_all(m_dir, ignored);
}

std::vector<std::pair<std::string, std::string>> HeadlessSway::ClientEnvironment() const {
  // Meant for ApplyEnvironment, where an empty value unsets: the toolkit overrides are cleared,
  // and so is DISPLAY when the session has no X display.
  return {{"XDG_RUNTIME_DIR", m_runtime.string()},
          {"WAYLAND_DISPLAY", m_strWaylandDisplay},
          {"DISPLAY", m_strX11Display},
          {"GDK_BACKEND", ""},
          {"SDL_VIDEODRIVER", ""}};
}

// Looks args[0] up in PATH and blocks until the program closes its stdout and ends. Returns its
// exit code, 127 if it could not be executed, or -1 if the pipe or fork failed or a signal ended
// it. args must not be empty and pOutput must not be null.
int HeadlessSway::Run(const std::vector<std::string>& args, std::string* pOutput) const {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    close(fds[1]);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    ApplyEnvironment(ClientEnvironment());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // The parent's copy of the write end has to go, or the read loop would never see the end of the
  // output.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  pOutput->clear();
  char buffer[65536];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) pOutput->append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after reading: a child with more output than the pipe holds would block on its
  // write and never end.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<TreeWindow> HeadlessSway::Windows() const {
  std::vector<TreeWindow> windows;
  std::string output;
  if (m_strSwaySocket.empty() || Run({"swaymsg", "-s", m_strSwaySocket, "-r", "-t", "get_tree"}, &output) != 0) {
    return windows;
  }
  // With exceptions turned off, invalid JSON yields a discarded value, and the result is an empty
  // list, as for a failed swaymsg.
  const nlohmann::json tree = nlohmann::json::parse(output, nullptr, false);
  if (!tree.is_discarded()) CollectWindows(tree, false, &windows);
  return windows;
}

// Compares the whole title and takes the first match in tree order. pWindow is left alone when
// nothing matches.
bool HeadlessSway::FindWindow(const std::string& strName, TreeWindow* pWindow) const {
  for (const TreeWindow& w : Windows()) {
    if (w.strName != strName) continue;
    *pWindow = w;
    return true;
  }
  return false;
}

// Asks for a fresh tree about every 100 ms until the window exists and is visible. pWindow may be
// null and is written only on success.
bool HeadlessSway::WaitForWindow(const std::string& strName, int iTimeoutMs, TreeWindow* pWindow) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
  TreeWindow w;
  while (std::chrono::steady_clock::now() < end) {
    if (FindWindow(strName, &w) && w.bVisible) {
      if (pWindow) *pWindow = w;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool HeadlessSway::WaitForFocus(const std::string& strName, int iTimeoutMs) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
  TreeWindow w;
  while (std::chrono::steady_clock::now() < end) {
    if (FindWindow(strName, &w) && w.bFocused) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

OutputPicture HeadlessSway::Grab() const {
  std::string ppm;
  // The "-" makes grim write the picture to stdout, where Run picks it up.
  if (Run({"grim", "-t", "ppm", "-"}, &ppm) != 0) return {};
  return ParsePpm(ppm);
}

bool HeadlessSway::RequestClose(const std::string& strName) const {
  std::string output;
  // The title criterion is a regular expression; the anchors keep "Tool" from also closing "Tool
  // 2". True means that swaymsg succeeded, not that the window has gone.
  return Run({"swaymsg", "-s", m_strSwaySocket, "[title=\"^" + strName + "$\"] kill"}, &output) == 0;
}

// Ends the compositor abruptly, without the SIGTERM that the destructor would send first.
// Resetting the pid makes a second call, and the destructor's stop, do nothing.
void HeadlessSway::Kill() {
  if (m_iPid <= 0) return;
  kill(m_iPid, SIGKILL);
  Reap(m_iPid, 5000);
  m_iPid = -1;
}

TestKeyboard::TestKeyboard(const HeadlessSway& session) {
  // in carries key names to the helper, out carries its replies back.
  int in[2], out[2];
  if (pipe(in) != 0) return;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  const std::string program = std::string(VORTEX_BINARY_DIR) + "/tests/wayland/vortex-test-keyboard";
  const auto env = session.ClientEnvironment();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // The child must drop its own copy of the write end of in, or its stdin would not end when the
    // parent closes m_iIn.
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    ApplyEnvironment(env);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // Stored before the fork result is checked, so the destructor closes both ends even when no
  // helper was started.
  m_iIn = in[1];
  m_iOut = out[0];
  if (pid < 0) return;
  m_iPid = pid;
  // If the helper cannot be executed or exits early, its output ends and ReadLine returns without
  // "ready", so Press will refuse to send anything.
  m_bReady = ReadLine() == "ready";
}

TestKeyboard::~TestKeyboard() {
  if (m_iIn >= 0) close(m_iIn);  // the end of its input ends it
  // The helper gets 5 seconds to leave by itself before it is signalled.
  if (m_iPid > 0 && !Reap(m_iPid, 5000)) Stop(m_iPid);
  if (m_iOut >= 0) close(m_iOut);
}

std::string TestKeyboard::ReadLine() {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{m_iOut, POLLIN, 0};
    // Waits in slices of 100 ms so that the overall deadline is noticed even when nothing arrives.
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    // Reads one byte at a time because nothing is buffered between calls: anything taken beyond
    // the newline would be lost to the next reply. On end of output or timeout the part received
    // so far is returned.
    if (read(m_iOut, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

// Sends one key name and waits for its reply, which keeps requests and answers in step. Any reply
// other than "ok", such as "unknown", gives false.
bool TestKeyboard::Press(const std::string& strKeysym) {
  if (!m_bReady) return false;
  const std::string line = strKeysym + "\n";
  if (write(m_iIn, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
  return ReadLine() == "ok";
}

}  // namespace waylandtest
