/*
 * Runs the demo's life as one object. Initialize builds the key array, clock and timer, has
 * InitializeWindow ask for settings and open the window, then creates the graphics at a size that
 * may be smaller than the window. Run repeats Frame until something ends it, and Shutdown undoes
 * whatever start-up reached. WndProc has no object of its own, so it reaches the key array through
 * g_pApp, and Frame reads that array for Escape. The window, the timer and the picture size are
 * also published as globals before the graphics are created.
 */
#include "app/sysApp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "content/sysArchive.h"
#include "content/sysContentPath.h"
#include "core/sysException.h"
#include "core/sysString.h"
#include "core/sysTimer.h"
#include "demo/sysGraphics.h"
#include "demo/sysRenderSize.h"
#include "demo/sysTimeline.h"
#include "gpu/device.h"
#include "platform/sysKeys.h"
#include "platform/sysMessage.h"
#include "platform/sysMessageBox.h"
#include "platform/sysSdlClock.h"
#include "platform/sysSettingsDialog.h"
#include "platform/sysSound.h"
#include "platform/sysWindow.h"

sysApp* g_pApp = nullptr;

namespace {

// Matches the 0xFF mask in WndProc, so a masked key code cannot index past the array.
constexpr int kKeyCount = 256;
constexpr const wchar_t* kClassName = L"vortex";

// The dialog names the adapter that will render, which need not be the first one: a
// hardware adapter is preferred to the CPU one wherever the system lists it. Empty
// without a usable adapter.
std::wstring AdapterDescription(bool* pbSoftware) {
  gpu::AdapterInfo info;
  // On failure the flag is left untouched, so m_bSoftware keeps its default of false.
  if (FAILED(gpu::GetPreferredAdapterInfo(&info))) return std::wstring();
  *pbSoftware = info.Software;
  return sysUtf8ToWide(info.Description);
}

}  // namespace

int64_t WndProc(sysWindow* hWnd, uint32_t message, uint64_t wParam, int64_t lParam) {
  switch (message) {
    // Closing only posts the quit message; the window object lives on until Shutdown deletes it.
    case WM_DESTROY:
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
    case WM_KEYDOWN:
      if (g_pApp && g_pApp->m_pKeys) g_pApp->m_pKeys[wParam & 0xFF] = 1;
      return 0;
    case WM_KEYUP:
      if (g_pApp && g_pApp->m_pKeys) g_pApp->m_pKeys[wParam & 0xFF] = 0;
      return 0;
    default:
      return DefWindowProc(hWnd, message, wParam, lParam);
  }
}

bool sysApp::Initialize() {
  // The trailing parentheses zero the array, so no key starts out as down.
  m_pKeys = new (std::nothrow) uint8_t[kKeyCount]();
  if (!m_pKeys) return false;

  m_pClock = new (std::nothrow) sysSdlClock();
  if (!m_pClock) return false;
  m_pTimer = new (std::nothrow) sysTimer(*m_pClock);
  if (!m_pTimer) return false;
  m_pTimer->Reset();

  if (!InitializeWindow()) return false;

  // The screen size the sequence sees is the picture's; the window keeps the mode. On the
  // CPU device the picture is as large as this machine draws the slowest window at 30
  // frames a second, measured now.
  const auto measureStart = std::chrono::steady_clock::now();
  std::vector<sysFrameCosts> probes;
  // Needs the size and the software flag that InitializeWindow has just stored.
  const sysRenderSize render = MeasureRenderSize(m_iWidth, m_iHeight, m_bSoftware, &probes);
  if (FrameRateReportWanted()) {
    for (const sysFrameCosts& probe : probes) {
      std::fprintf(stderr, "vortex: warm-up frames at %d x %d (measured in %.1f s):", probe.size.iWidth,
                   probe.size.iHeight, probe.dSeconds);
      for (double dMs : probe.frameMs) std::fprintf(stderr, " %.1f", dMs);
      std::fprintf(stderr, " ms\n");
    }
  }
  if (render.iWidth != m_iWidth || render.iHeight != m_iHeight) {
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - measureStart).count();
    std::fprintf(stderr, "vortex: the CPU device renders the picture at %d x %d, scaled to %d x %d (measured in %.1f s)\n",
                 render.iWidth, render.iHeight, m_iWidth, m_iHeight, dSeconds);
  }
  g_hWnd = m_hWnd;
  g_pTimer = m_pTimer;
  g_iScreenWidth = render.iWidth;
  g_iScreenHeight = render.iHeight;

  try {
    m_pGraphics = new (std::nothrow) sysGraphics();
    if (!m_pGraphics) return false;
    if (!m_pGraphics->Initialize(render.iWidth, render.iHeight, m_bVsync != 0, m_bFullscreen != 0, m_hWnd)) {
      return false;
    }
    // Restarts the clock so that the dialog, the measurement and the loading do not count as demo
    // time.
    m_pTimer->Reset();
    return true;
  } catch (const sysException& e) {
    ShowExceptionMessageBox(e);
    return false;
  }
}

bool sysApp::InitializeWindow() {
  sysDialogSettings settings;
  std::string strError;
  // The adapter lookup is an argument, so m_bSoftware is set before the dialog opens.
  const sysDialogOutcome outcome = RunSettingsDialog(AdapterDescription(&m_bSoftware), &settings, &strError);
  if (outcome == sysDialogOutcome::NoDisplay) {
    std::fprintf(stderr, "vortex: cannot show the settings dialog: %s\n", strError.c_str());
    return false;
  }
  if (outcome != sysDialogOutcome::Accepted) return false;

  // Unpacks only after acceptance, so a cancelled dialog writes no content.
  sysArchive::Extract();

  m_bFullscreen = settings.bFullscreen ? 1 : 0;
  m_bVsync = settings.bVsync ? 1 : 0;
  const sysMode mode = settings.ChosenMode();
  m_iWidth = static_cast<int32_t>(mode.uWidth);
  m_iHeight = static_cast<int32_t>(mode.uHeight);

  // Set before the window is created, so that key messages arriving from then on find the key
  // array.
  g_pApp = this;
  m_szClassName = kClassName;

  sysWindowDesc desc;
  desc.strTitle = kClassName;
  desc.iWidth = m_iWidth;
  desc.iHeight = m_iHeight;
  desc.bFullscreen = m_bFullscreen != 0;
  desc.pfnWndProc = &WndProc;
  m_hWnd = sysWindow::Create(desc, &strError);
  if (!m_hWnd) {
    // Without a window nothing could be shown; the graphics must not silently render
    // into the void.
    std::fprintf(stderr, "vortex: cannot open the demo window: %s\n", strError.c_str());
    return false;
  }
  m_hWnd->Show();
  return true;
}

// Unset, empty and exactly "0" mean no; other text, even "00", means yes.
bool sysApp::FrameRateReportWanted() {
  const char* szReport = std::getenv("VORTEX_FPS_REPORT");
  return szReport && *szReport && std::string(szReport) != "0";
}

void sysApp::Run() {
  const bool bReport = FrameRateReportWanted();
  sysMsg msg;
  for (;;) {
    // Reads the time left by the previous pass. The frame whose update crosses the end therefore
    // does not stop the loop; the next pass draws one more frame and then leaves.
    const bool bFinished = m_pTimer->m_llElapsed >= kDemoEndMs;
    if (PeekMessage(&msg)) DispatchMessage(msg);
    if (msg.message == WM_QUIT) break;
    if (!Frame()) break;
    if (bReport) CountFrame(m_pTimer->m_llElapsed);
    if (bFinished) break;
  }
  if (bReport) ReportFrameRates();
}

void sysApp::CountFrame(int64_t llTime) {
  const sysSceneWindow eWindow = SceneWindowAt(llTime);
  // None has no slot in m_frames, so it must be dropped before indexing.
  if (eWindow == sysSceneWindow::None) return;
  WindowFrames& w = m_frames[static_cast<int>(eWindow)];
  if (w.llFrames++ == 0) w.llFirstMs = llTime;
  w.llLastMs = llTime;
}

void sysApp::ReportFrameRates() const {
  for (int i = 0; i < kSceneWindowCount; ++i) {
    const WindowFrames& w = m_frames[i];
    if (w.llFrames == 0) continue;
    // Frames after the first over the time between the first and the last.
    const double dSeconds = static_cast<double>(w.llLastMs - w.llFirstMs) / 1000.0;
    // 61 frames with the first at 1000 ms and the last at 3000 ms give 60 / 2.0 = 30 fps. A single
    // frame spans no time and reports 0 instead of dividing by zero.
    const double dFps = dSeconds > 0.0 ? static_cast<double>(w.llFrames - 1) / dSeconds : 0.0;
    std::fprintf(stderr, "vortex: %-13s %6lld frames in %6.2f s, %6.1f fps\n",
                 SceneWindowName(static_cast<sysSceneWindow>(i)), static_cast<long long>(w.llFrames), dSeconds, dFps);
  }
}

bool sysApp::Frame() {
  m_pTimer->Update();
  // Checked after the message dispatch in Run, so an Escape delivered in this pass ends the loop
  // before anything is drawn.
  if (m_pKeys[VK_ESCAPE] == 1) return false;
  try {
    if (m_pGraphics->m_pSound) m_pGraphics->m_pSound->Update();
    return m_pGraphics->Frame();
  } catch (const sysException& e) {
    ShowExceptionMessageBox(e);
    return false;
  }
}

void sysApp::Shutdown() {
  // Graphics go first, while the window and timer they were given still exist. Each pointer is
  // tested or deleted as null, so a start-up that stopped early needs no special case.
  if (m_pGraphics) {
    m_pGraphics->Shutdown();
    delete m_pGraphics;
    m_pGraphics = nullptr;
  }
  if (g_pTimer == m_pTimer) g_pTimer = nullptr;
  // The timer was built on the clock, so it is deleted before it.
  delete m_pTimer;
  m_pTimer = nullptr;
  delete m_pClock;
  m_pClock = nullptr;
  delete[] m_pKeys;
  // The window still exists here; the null pointer makes WndProc ignore late key messages.
  m_pKeys = nullptr;

  sysRemoveContentFolder();

  if (m_hWnd) {
    SetCursorVisible(true);
    // The display mode is restored through the window, so this must precede its deletion.
    if (m_bFullscreen) m_hWnd->RestoreDisplayMode();
    if (g_hWnd == m_hWnd) g_hWnd = nullptr;
    delete m_hWnd;
    m_hWnd = nullptr;
  }
  m_szClassName = nullptr;
  g_pApp = nullptr;
}
