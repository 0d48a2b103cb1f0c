/*
 * Checks message boxes in two ways. While a sysMessageBoxCapture is alive, each call to the Show
 * functions is recorded there with its owner, caption, text and icon, and the tests compare those
 * records. The real GTK box blocks its caller, so the on-screen test first arms a timer whose
 * callback finds the box by its caption, notes body and owner in a BoxWatch and answers it. The
 * test judges that record once ShowMessageBox has returned.
 */
#include "platform/sysMessageBox.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <csignal>
#include <memory>
#include <string>

#include "core/sysException.h"
#include "platform/sysMessage.h"
#include "platform/sysSignals.h"
#include "platform/sysWindow.h"
#include "platformTestUtil.h"
#include "tests/support/gtkKeyPress.h"

TEST(sysMessageBox, CaptureReceivesTheTwoReportsWithOwnerCaptionAndText) {
  sysMessageBoxCapture capture;
  sysWindow* const window = reinterpret_cast<sysWindow*>(0x1000);  // only compared, never used
  // ShowExceptionMessageBox takes no owner argument, so the global is set here and call 0 is
  // expected to carry it. It is cleared again after the calls, because the value is no real
  // window.
  g_hWnd = window;
  EXPECT_TRUE(ShowExceptionMessageBox(sysException(L"sysTM.cpp, line:71\nsysTM::LoadExternTexture\nsame texture: a.png")));
  EXPECT_TRUE(ShowStepErrorMessageBox(nullptr, L"m_pQM->Create"));
  EXPECT_TRUE(ShowMessageBox(window, L"caf\u00e9", L"x"));
  g_hWnd = nullptr;

  ASSERT_EQ(capture.Calls().size(), 3u);
  EXPECT_EQ(capture.Calls()[0].pOwner, window);
  EXPECT_EQ(capture.Calls()[0].strCaption, L"sysException");
  EXPECT_EQ(capture.Calls()[0].strText, L"sysTM.cpp, line:71\nsysTM::LoadExternTexture\nsame texture: a.png");
  // The explicit nullptr stays nullptr although g_hWnd was set at the time, so a step report does
  // not fall back to the global owner.
  EXPECT_EQ(capture.Calls()[1].pOwner, nullptr);
  EXPECT_EQ(capture.Calls()[1].strCaption, L"rock'n'error");
  EXPECT_EQ(capture.Calls()[1].strText, L"m_pQM->Create");
  EXPECT_EQ(capture.Calls()[2].strText, L"caf\u00e9");
  for (const sysMessageBoxCall& call : capture.Calls()) EXPECT_EQ(call.eIcon, sysMessageIcon::Error);
}

TEST(sysMessageBox, CapturesNestAndRestoreThePreviousSink) {
  sysMessageBoxCapture outer;
  {
    sysMessageBoxCapture inner;
    ShowStepErrorMessageBox(nullptr, L"m_pBokeh->Create");
    EXPECT_EQ(inner.Calls().size(), 1u);
  }
  ShowStepErrorMessageBox(nullptr, L"m_pD3D11->Initialize");
  // The count of 1 also shows that the report made while inner was alive went to inner alone and
  // was not passed on.
  ASSERT_EQ(outer.Calls().size(), 1u);
  EXPECT_EQ(outer.Calls()[0].strText, L"m_pD3D11->Initialize");
}

// The real box: GTK under the test display, titled with the caption, the text as its body,
// over its owner, and waiting until Return or Escape answers it or a quit signal arrives.
namespace {

// Carries the request to the timer callback and its findings back. It lives on the stack of one
// loop round, so the timer must not outlive that round.
struct BoxWatch {
  const char* szCaption = nullptr;
  guint uKey = 0;  // 0: raise SIGTERM instead of pressing a key
  std::string strBody = {};
  unsigned long uOwner = 0;  // the X window the box is transient for
  bool bAnswered = false;
};

// Polled every 10 ms from the box's own loop. It asks to be called again until a mapped window
// with the caption exists, then acts once and removes itself.
gboolean AnswerBoxWhenMapped(gpointer data) {
  auto* watch = static_cast<BoxWatch*>(data);
  GtkWidget* box = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    const gchar* title = gtk_window_get_title(GTK_WINDOW(l->data));
    if (title && watch->szCaption == std::string(title) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) {
      box = GTK_WIDGET(l->data);
    }
  }
  g_list_free(toplevels);
  if (!box) return G_SOURCE_CONTINUE;
  gchar* text = nullptr;
  // g_object_get hands out a newly allocated copy of the string, which has to be freed here.
  g_object_get(box, "text", &text, nullptr);
  watch->strBody = text ? text : "";
  g_free(text);
  // Body and owner are read before the box is answered, since the answer may take the window away.
  watch->uOwner = XTransientFor(XWindowOfGtk(box));
  watch->bAnswered = watch->uKey ? testsupport::PressGtkKey(box, watch->uKey) : raise(SIGTERM) == 0;
  return G_SOURCE_REMOVE;
}

class sysMessageBoxOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
    // Without a handler the raise(SIGTERM) in the callback would end the whole test process.
    sysInstallQuitSignals();
  }
  void TearDown() override { sysResetQuitSignal(); }
};

}  // namespace

TEST_F(sysMessageBoxOnScreen, ReturnEscapeOrAQuitSignalAnswerTheBoxOverItsOwner) {
  sysWindowDesc desc;
  desc.iWidth = 64;
  desc.iHeight = 48;
  desc.bVulkan = false;
  std::string error;
  std::unique_ptr<sysWindow> owner(sysWindow::Create(desc, &error));
  ASSERT_TRUE(owner) << error;
  owner->Show();
  const unsigned long ownerX = XWindowOfSdl(owner->GetSdlWindow());

  // The signal round comes last, because the quit message it causes is read after the loop.
  for (guint key : {guint{GDK_KEY_Return}, guint{GDK_KEY_Escape}, guint{0}}) {
    SCOPED_TRACE(key ? gdk_keyval_name(key) : "SIGTERM");
    BoxWatch watch;
    watch.szCaption = "rock'n'error";
    watch.uKey = key;
    const guint source = g_timeout_add(10, AnswerBoxWhenMapped, &watch);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ShowMessageBox(owner.get(), L"m_pD3D11->Initialize\ncaf\u00e9", L"rock'n'error"));
    const std::string stderrText = testing::internal::GetCapturedStderr();
    if (!watch.bAnswered) g_source_remove(source);
    EXPECT_TRUE(watch.bAnswered);
    EXPECT_EQ(watch.strBody, "m_pD3D11->Initialize\ncaf\xc3\xa9");
    EXPECT_EQ(stderrText, "rock'n'error: m_pD3D11->Initialize\ncaf\xc3\xa9\n");
    // Rules out that two failed lookups, both 0, compare equal on the next line.
    EXPECT_NE(ownerX, 0u);
    EXPECT_EQ(watch.uOwner, ownerX);
  }
  // The signal is also the main loop's quit message, once.
  sysMsg msg;
  ASSERT_TRUE(PeekMessage(&msg));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 0u);
  while (PeekMessage(&msg)) EXPECT_NE(msg.message, WM_QUIT);
}
