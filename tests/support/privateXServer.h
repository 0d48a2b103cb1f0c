#pragma once
// A private Xvfb for tests, header-only so that any test folder can include it by path:
// a test that changes the screen (its size, where its display lies) or must not share
// the keyboard focus with tests running beside it gets a server of its own.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testsupport {

// Xvfb with one screen of the given size and depth (24, or 30 for 10 bits per channel);
// stopped when the object goes.
class PrivateXServer {
public:
  PrivateXServer(int iWidth, int iHeight, int iDepth = 24) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string screen = std::to_string(iWidth) + "x" + std::to_string(iHeight) + "x" + std::to_string(iDepth);
    const std::string displayFd = std::to_string(fds[1]);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      execlp("Xvfb", "Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      return;
    }
    m_iPid = pid;
    // The server writes its display number once it accepts connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) m_strDisplay = ":" + number;
  }

  ~PrivateXServer() { Stop(SIGTERM); }

  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& Display() const { return m_strDisplay; }

  // Ends the server now, as a crash (SIGKILL) or a session's end (SIGTERM) does, and waits
  // for it; its clients lose their connections. Display() keeps the name.
  void Stop(int iSignal) {
    if (m_iPid <= 0) return;
    kill(m_iPid, iSignal);
    int status = 0;
    waitpid(m_iPid, &status, 0);
    m_iPid = -1;
    // A killed server leaves its lock file and socket behind.
    if (iSignal == SIGKILL && m_strDisplay.size() > 1) {
      const std::string number = m_strDisplay.substr(1);
      unlink(("/tmp/.X" + number + "-lock").c_str());
      unlink(("/tmp/.X11-unix/X" + number).c_str());
    }
  }

private:
  int m_iPid = -1;
  std::string m_strDisplay;
};

}  // namespace testsupport
