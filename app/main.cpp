// Program entry: one application object, start-up, the loop when start-up succeeded,
// shutdown in every case (a termination signal included), exit code 0 in every case.
#include <cstdio>
#include <exception>
#include <new>

#include "app/sysApp.h"
#include "platform/sysSignals.h"

int main() {
  // Before anything that a terminating signal could leave half done (a changed display
  // mode, the unpacked content).
  sysInstallQuitSignals();
  sysApp* pApp = new (std::nothrow) sysApp();
  if (!pApp) return 0;
  try {
    const bool bStarted = pApp->Initialize();
    sysEndStartUp();
    if (bStarted) pApp->Run();
  } catch (const std::exception& e) {
    // Only sysException has a message box; anything else still ends through the same
    // shutdown instead of aborting with the content folder left behind.
    std::fprintf(stderr, "vortex: unexpected error: %s\n", e.what());
  }
  sysEndStartUp();  // also after an exception in start-up
  pApp->Shutdown();
  delete pApp;
  return 0;
}
