#include "platform/sysMessageBox.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/sysException.h"
#include "core/sysString.h"
#include "platform/sysDisplayLoss.h"
#include "platform/sysGtk.h"
#include "platform/sysWaylandExport.h"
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

GtkMessageType GtkType(sysMessageIcon eIcon) {
  switch (eIcon) {
    case sysMessageIcon::Error: return GTK_MESSAGE_ERROR;
  }
  return GTK_MESSAGE_ERROR;
}

// Makes the box a child of the demo window, so that the window system keeps it above and
// with it. On X11 through the X window both toolkits share; on Wayland, where they are two
// connections, through an exported handle, which must live as long as the box. False
// where the relation cannot be set.
bool SetOwner(GtkWidget* dialog, sysWindow* pOwner, std::unique_ptr<sysWaylandExport>* pExport) {
  SDL_Window* window = pOwner ? pOwner->GetSdlWindow() : nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info)) return false;
  GdkDisplay* display = gtk_widget_get_display(dialog);
  if (info.subsystem == SDL_SYSWM_X11 && GDK_IS_X11_DISPLAY(display)) {
    GdkWindow* owner = gdk_x11_window_foreign_new_for_display(display, info.info.x11.window);
    if (!owner) return false;
    gtk_widget_realize(dialog);
    gdk_window_set_transient_for(gtk_widget_get_window(dialog), owner);
    g_object_unref(owner);
    return true;
  }
  if (info.subsystem == SDL_SYSWM_WAYLAND && GDK_IS_WAYLAND_DISPLAY(display)) {
    *pExport = std::make_unique<sysWaylandExport>(window);
    if ((*pExport)->Handle().empty()) return false;
    gtk_widget_realize(dialog);
    std::string handle = (*pExport)->Handle();
    return gdk_wayland_window_set_transient_for_exported(gtk_widget_get_window(dialog), handle.data()) != FALSE;
  }
  return false;
}

// Readies the demo window for a box above it. Over a full-screen window a compositor maps
// the child but may leave it without the keyboard (sway does, for X11 and Wayland
// clients), so Return and Escape would not reach it: the window leaves full screen and the
// box, its child, takes the focus above it. A box that cannot be its child would open
// behind it, unseen: the window goes off the screen instead. Either way the compositor has
// had the requests before GTK's connection maps the box.
void MakeRoomForBox(GtkWidget* dialog, sysWindow* pOwner, std::unique_ptr<sysWaylandExport>* pExport) {
  if (!pOwner) return;
  if (!SetOwner(dialog, pOwner, pExport)) {
    pOwner->Withdraw();
    return;
  }
  pOwner->RestoreDisplayMode();
  if (*pExport) (*pExport)->Sync();
}

// The box through GTK, which needs nothing of the X server but a connection (SDL's own
// box draws with X core fonts, which current desktops often do not have). False when GTK
// cannot open a display.
bool ShowGtkBox(sysWindow* pOwner, const std::string& text, const std::string& caption, sysMessageIcon eIcon) {
  if (!sysInitGtk(nullptr)) return false;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GtkType(eIcon), GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  std::unique_ptr<sysWaylandExport> exported;
  MakeRoomForBox(dialog, pOwner, &exported);
  // Return answers the one button; Escape closes the box, which GTK's dialog does itself.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  if (ok) gtk_widget_grab_focus(ok);
  sysTakeFocusWhenMapped(dialog);
  gtk_widget_show_all(dialog);
  sysRunGtkDialog(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  sysDrainGtkEvents();
  return true;
}

bool NamesADisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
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
  // Always on stderr as well: a terminal keeps the report after the box is gone, and it is
  // the only report where no box can be shown.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  if (sysDisplayLost(pOwner ? pOwner->GetSdlWindow() : nullptr)) return false;
  if (ShowGtkBox(pOwner, text, caption, eIcon)) return true;
  // SDL's box needs a display as much as GTK's; without one named it would hand the text
  // to a helper program (zenity) that fails and still count it as shown.
  if (!NamesADisplay()) return false;
  SDL_Window* parent = pOwner ? pOwner->GetSdlWindow() : nullptr;
  return SDL_ShowSimpleMessageBox(SdlFlags(eIcon), caption.c_str(), text.c_str(), parent) == 0;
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
