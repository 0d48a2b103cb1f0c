#include "platform/sysGtk.h"

#include <SDL.h>
#include <gtk/gtk.h>

#include <cstring>

#include "platform/sysDisplayLoss.h"
#include "platform/sysSignals.h"

// From the resource bundle that the build compiles out of settings.gresource.xml.
extern "C" void vortex_settings_register_resource(void);

namespace {

constexpr const char* kCssPath = "/vortex/platform/settings.css";
// How often a running dialog looks for a quit signal; a signal cannot wake GTK's loop.
constexpr guint kSignalPollMs = 50;

gboolean EndOnQuitSignal(gpointer dialog) {
  if (!sysQuitSignalled()) return G_SOURCE_CONTINUE;
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
  return G_SOURCE_REMOVE;
}

gboolean FocusOnMap(GtkWidget* toplevel, GdkEvent*, gpointer) {
  // With the current time rather than the server timestamp that presenting the window
  // uses: over the demo window, which took the focus itself, the timestamped request was
  // ignored (measured on Xvfb).
  gdk_window_focus(gtk_widget_get_window(toplevel), GDK_CURRENT_TIME);
  return FALSE;
}

}  // namespace

bool sysInitGtk(std::string* pError) {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state == 0) {
    // The boxes must stand above the demo window, and a window system keeps a window
    // above another only when both are its own: GTK speaks to the one SDL uses (where
    // both are offered, GTK would take Wayland and SDL X11). GDK_BACKEND still decides.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0)) {
      gdk_set_allowed_backends(driver);
    }
    state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
    if (state == 1) {
      sysWatchGtkDisplay();
      vortex_settings_register_resource();
      GtkCssProvider* css = gtk_css_provider_new();
      gtk_css_provider_load_from_resource(css, kCssPath);
      gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      g_object_unref(css);
    }
  }
  if (state < 0 && pError) *pError = "no display: GTK cannot open one";
  return state > 0;
}

int sysRunGtkDialog(GtkDialog* pDialog) {
  if (sysQuitSignalled()) return GTK_RESPONSE_DELETE_EVENT;
  const guint watch = g_timeout_add(kSignalPollMs, EndOnQuitSignal, pDialog);
  const int response = gtk_dialog_run(pDialog);
  // The source removed itself if it ended the dialog; otherwise it still runs.
  GSource* source = g_main_context_find_source_by_id(nullptr, watch);
  if (source && !g_source_is_destroyed(source)) g_source_remove(watch);
  return response;
}

void sysTakeFocusWhenMapped(GtkWidget* pToplevel) {
  g_signal_connect(pToplevel, "map-event", G_CALLBACK(FocusOnMap), nullptr);
}

void sysDrainGtkEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  gdk_display_sync(gdk_display_get_default());
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}
