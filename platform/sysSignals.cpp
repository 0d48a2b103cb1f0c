#include "platform/sysSignals.h"

#include <signal.h>

#include <initializer_list>

namespace {

volatile sig_atomic_t g_iQuitSignal = 0;
volatile sig_atomic_t g_bQuitRequested = 0;  // by the program itself (a lost display)
volatile sig_atomic_t g_bQuitPending = 0;    // not yet taken by the message queue
volatile sig_atomic_t g_bStartUpEnded = 0;

void OnQuitSignal(int signal) {
  // Only async-signal-safe calls here.
  if (g_iQuitSignal != 0 && signal == SIGINT && !g_bStartUpEnded) {
    // A start-up that does not look at the first one: the default action, then the signal again.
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

void sysEndStartUp() { g_bStartUpEnded = 1; }

void sysRequestQuit() {
  g_bQuitRequested = 1;
  g_bQuitPending = 1;
}

bool sysQuitSignalled() { return g_iQuitSignal != 0 || g_bQuitRequested != 0; }

bool sysTakeQuitSignal() {
  if (!g_bQuitPending) return false;
  g_bQuitPending = 0;
  return true;
}

void sysResetQuitSignal() {
  g_iQuitSignal = 0;
  g_bQuitRequested = 0;
  g_bQuitPending = 0;
  g_bStartUpEnded = 0;
}
