/*
 * Draws single frames at chosen times: each frame moves the manual clock first, updates the timer
 * from it and feeds one audio value, and only then draws.
 */
#include "demo/sysHeadless.h"

#include "gfx/sysD3D11.h"
#include "platform/sysSound.h"
#include "platform/sysWindow.h"

sysHeadlessDemo::sysHeadlessDemo() : m_timer(m_clock) {}

sysHeadlessDemo::~sysHeadlessDemo() { Shutdown(); }

bool sysHeadlessDemo::Initialize(int iWidth, int iHeight) {
  g_iScreenWidth = iWidth;
  g_iScreenHeight = iHeight;
  m_clock.SetMilliseconds(0);
  m_timer.Reset();
  g_pTimer = &m_timer;
  if (!m_graphics.Initialize(iWidth, iHeight, false, false, nullptr)) return false;
  m_timer.Reset();
  return true;
}

void sysHeadlessDemo::DrawFrame(int64_t llTimeMs, float fPeak) {
  m_clock.SetMilliseconds(llTimeMs);
  m_timer.Update();
  if (m_graphics.m_pSound) m_graphics.m_pSound->Feed(&fPeak, 1);
  m_graphics.Frame();
}

gpu::Texture2D* sysHeadlessDemo::GetBackBuffer() const {
  return m_graphics.m_pD3D11 ? m_graphics.m_pD3D11->GetBackBuffer() : nullptr;
}

void sysHeadlessDemo::Shutdown() {
  m_graphics.Shutdown();
  // Another instance may have published its own timer since, so the pointer is cleared only while
  // it still names this one.
  if (g_pTimer == &m_timer) g_pTimer = nullptr;
}
