#pragma once
// The application object: start-up (settings dialog, archive, window, graphics), the main
// loop with one window message and one frame per pass, and the orderly shutdown.
#include <cstdint>

#include "demo/sysTimeline.h"

class sysGraphics;
class sysSdlClock;
class sysTimer;
class sysWindow;

class sysApp {
public:
  sysApp() = default;
  ~sysApp() = default;
  sysApp(const sysApp&) = delete;
  sysApp& operator=(const sysApp&) = delete;

  // Keys, timer, dialog, archive, window, graphics, clock restart. True when the demo can
  // run; false ends the program (after a message box where a step names one).
  bool Initialize();
  // The main loop: ends on the quit message, on Escape, on an error during a frame, or
  // once demo time has reached the end of the sequence.
  void Run();
  // One frame; false ends the loop.
  bool Frame();
  // Releases everything, deletes the content folder, shows the cursor, restores the
  // display mode, destroys the window. Safe after any outcome of Initialize.
  void Shutdown();

  const wchar_t* m_szClassName = nullptr;  // "vortex" once the window is being made
  sysWindow* m_hWnd = nullptr;             // owned
  int32_t m_iWidth = 0;
  int32_t m_iHeight = 0;
  uint8_t m_bVsync = 0;
  uint8_t m_bFullscreen = 0;
  uint8_t* m_pKeys = nullptr;  // 256 entries by virtual-key code, 1 = down
  sysTimer* m_pTimer = nullptr;
  sysGraphics* m_pGraphics = nullptr;

private:
  // Dialog, archive, settings, window. False when the dialog was not accepted (or no
  // window could be opened).
  bool InitializeWindow();
  // With VORTEX_FPS_REPORT set, the frames of each scene window are counted and their rate
  // printed on standard error at the end of the loop: the live pace, measured by the program.
  void CountFrame(int64_t llTime);
  void ReportFrameRates() const;
  // VORTEX_FPS_REPORT set (and not 0): also the start-up measurement's frame times.
  static bool FrameRateReportWanted();

  struct WindowFrames {
    int64_t llFrames = 0;
    int64_t llFirstMs = 0;
    int64_t llLastMs = 0;
  };

  sysSdlClock* m_pClock = nullptr;  // the timer's clock source
  bool m_bSoftware = false;         // the preferred adapter is the CPU device
  WindowFrames m_frames[kSceneWindowCount];
};

// Window procedure of the demo window: quit on close or destroy, key states into the
// key array of g_pApp.
int64_t WndProc(sysWindow* hWnd, uint32_t message, uint64_t wParam, int64_t lParam);

// The application while its window exists; null otherwise.
extern sysApp* g_pApp;
