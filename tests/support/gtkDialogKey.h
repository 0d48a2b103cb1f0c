#pragma once
// Answers a GTK dialog from GTK's own loop in tests, header-only so that any test folder can
// include it by path: the key is sent once a mapped toplevel with the given title is on
// screen, while the code under test waits for the dialog.
#include <gtk/gtk.h>

#include <cstring>
#include <string>

#include "platform/sysSettingsDialog.h"
#include "tests/support/gtkKeyPress.h"

namespace testsupport {

// The key to send, the title of the dialog it is for, whether to leave the resolution
// list without a selection first (as when the desktop size is not among the modes),
// whether the key was sent, and the adapter line that the dialog showed.
struct DialogKey {
  guint uKey;
  const char* szTitle = "vexal";
  bool bClearResolution = false;
  bool bSent = false;
  std::string strAdapter = {};
};

// The widget with the given builder id at or below a widget; null when there is none.
inline GtkWidget* WidgetById(GtkWidget* widget, const char* id) {
  const char* name = GTK_IS_BUILDABLE(widget) ? gtk_buildable_get_name(GTK_BUILDABLE(widget)) : nullptr;
  if (name && std::strcmp(name, id) == 0) return widget;
  GtkWidget* found = nullptr;
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* l = children; l && !found; l = l->next) found = WidgetById(GTK_WIDGET(l->data), id);
    g_list_free(children);
  }
  return found;
}

// A GSourceFunc taking a DialogKey: presses the key on the dialog once it is mapped and
// removes itself; keeps polling until then.
inline gboolean SendKeyToDialog(gpointer data) {
  auto* key = static_cast<DialogKey*>(data);
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* l = toplevels; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    const gchar* title = gtk_window_get_title(GTK_WINDOW(w));
    if (title && std::strcmp(title, key->szTitle) == 0 && gtk_widget_get_mapped(w)) dialog = w;
  }
  g_list_free(toplevels);
  if (!dialog) return G_SOURCE_CONTINUE;
  GtkWidget* adapter = WidgetById(dialog, sysDialogControl::kAdapter);
  if (adapter && GTK_IS_LABEL(adapter)) key->strAdapter = gtk_label_get_text(GTK_LABEL(adapter));
  GtkWidget* resolutions = WidgetById(dialog, sysDialogControl::kResolutions);
  if (key->bClearResolution && resolutions) gtk_combo_box_set_active(GTK_COMBO_BOX(resolutions), -1);
  key->bSent = PressGtkKey(dialog, key->uKey);
  return G_SOURCE_REMOVE;
}

}  // namespace testsupport
