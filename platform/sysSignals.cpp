#include "platform/sysSignals.h"

#include <signal.h>

#include <initializer_list>

namespace {

volatile sig_atomic_t g_iQuitSignal = 0;
volatile sig_atomic_t g_bQuitPending = 0;  // not yet taken by the message queue

void OnQuitSignal(int signal) {
  if (g_iQuitSignal != 0 && signal == SIGINT) {
    // Only async-signal-safe calls here: the default action, then the signal again.
    ::signal(SIGINT, SIG_DFL);
    ::raise(SIGINT);
    return;
  }
  g_iQuitSignal = signal;
  g_bQuitPending = 1;
}

}  // namespace

void sysInstallQuitSignals() {
  struct sigaction action{};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // Restarted system calls: a signal must not turn a file read or a poll into an error.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // A signal the starter chose to ignore (nohup, a background job) stays ignored.
    struct sigaction previous{};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

bool sysQuitSignalled() { return g_iQuitSignal != 0; }

bool sysTakeQuitSignal() {
  if (!g_bQuitPending) return false;
  g_bQuitPending = 0;
  return true;
}

void sysResetQuitSignal() {
  g_iQuitSignal = 0;
  g_bQuitPending = 0;
}
