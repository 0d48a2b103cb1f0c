#include "platform/sysMessageBox.h"

#include <SDL.h>

#include <cstdio>

#include "core/sysException.h"
#include "core/sysString.h"
#include "platform/sysWindow.h"

namespace {

constexpr const wchar_t* kExceptionCaption = L"sysException";
constexpr const wchar_t* kStepErrorCaption = L"rock'n'error";

sysMessageBoxSink& Sink() {
  static sysMessageBoxSink sink;
  return sink;
}

Uint32 SdlFlags(sysMessageIcon eIcon) {
  switch (eIcon) {
    case sysMessageIcon::Error: return SDL_MESSAGEBOX_ERROR;
  }
  return SDL_MESSAGEBOX_ERROR;
}

}  // namespace

bool ShowMessageBox(sysWindow* pOwner, const std::wstring& strText, const std::wstring& strCaption,
                    sysMessageIcon eIcon) {
  if (Sink()) {
    Sink()(sysMessageBoxCall{pOwner, strText, strCaption, eIcon});
    return true;
  }
  const std::string text = sysWideToUtf8(strText);
  const std::string caption = sysWideToUtf8(strCaption);
  SDL_Window* parent = pOwner ? pOwner->GetSdlWindow() : nullptr;
  if (SDL_ShowSimpleMessageBox(SdlFlags(eIcon), caption.c_str(), text.c_str(), parent) == 0) return true;
  // No display to show it on: the report must not vanish.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return false;
}

bool ShowExceptionMessageBox(const sysException& e) {
  return ShowMessageBox(g_hWnd, e.m_strMessage, kExceptionCaption, sysMessageIcon::Error);
}

bool ShowStepErrorMessageBox(sysWindow* pOwner, const std::wstring& strStep) {
  return ShowMessageBox(pOwner, strStep, kStepErrorCaption, sysMessageIcon::Error);
}

sysMessageBoxSink SetMessageBoxSink(sysMessageBoxSink sink) {
  sysMessageBoxSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

sysMessageBoxCapture::sysMessageBoxCapture() {
  m_previous = SetMessageBoxSink([this](const sysMessageBoxCall& call) { m_calls.push_back(call); });
}

sysMessageBoxCapture::~sysMessageBoxCapture() { SetMessageBoxSink(std::move(m_previous)); }
