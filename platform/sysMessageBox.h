#pragma once
// Modal message boxes: the two error reports of the program, the "sysException" box
// with an exception's text and the "rock'n'error" box naming a failed start-up step.
// Tests install a sink that receives every box instead of showing it.
#include <functional>
#include <string>
#include <vector>

class sysException;
class sysWindow;

enum class sysMessageIcon { Error };

// One box as it was asked for.
struct sysMessageBoxCall {
  sysWindow* pOwner = nullptr;
  std::wstring strText;
  std::wstring strCaption;
  sysMessageIcon eIcon = sysMessageIcon::Error;
};

// Shows a modal error box (GTK; SDL's box where GTK cannot open the display) over pOwner
// (may be null) and waits until it is dismissed with its button, Return or Escape, or a
// quit signal arrives. The caption and text also go to stderr. True when it was shown (or
// taken by the sink); false when no box could be shown.
bool ShowMessageBox(sysWindow* pOwner, const std::wstring& strText, const std::wstring& strCaption,
                    sysMessageIcon eIcon = sysMessageIcon::Error);

// The exception box: the exception's message, captioned "sysException", owned by g_hWnd.
bool ShowExceptionMessageBox(const sysException& e);

// The start-up step box: the step text, captioned "rock'n'error", owned by pOwner.
bool ShowStepErrorMessageBox(sysWindow* pOwner, const std::wstring& strStep);

// Replaces the real box: every ShowMessageBox goes to the sink and returns true. An
// empty sink restores the real box. Returns the sink that was installed before.
using sysMessageBoxSink = std::function<void(const sysMessageBoxCall&)>;
sysMessageBoxSink SetMessageBoxSink(sysMessageBoxSink sink);

// Test helper: records every box while it lives, then puts the previous sink back.
class sysMessageBoxCapture {
public:
  sysMessageBoxCapture();
  ~sysMessageBoxCapture();
  sysMessageBoxCapture(const sysMessageBoxCapture&) = delete;
  sysMessageBoxCapture& operator=(const sysMessageBoxCapture&) = delete;

  const std::vector<sysMessageBoxCall>& Calls() const { return m_calls; }

private:
  std::vector<sysMessageBoxCall> m_calls;
  sysMessageBoxSink m_previous;
};
