#pragma once
// Answers a GTK dialog from GTK's own loop in tests, header-only so that any test folder can
// include it by path: the key is sent once a mapped toplevel with the given title is on
// screen, while the code under test waits for the dialog.
#include <gtk/gtk.h>

#include <cstring>

#include "tests/support/gtkKeyPress.h"

namespace testsupport {

// The key to send, the title of the dialog it is for, and whether it was sent.
struct DialogKey {
  guint uKey;
  const char* szTitle = "vexal";
  bool bSent = false;
};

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
  key->bSent = PressGtkKey(dialog, key->uKey);
  return G_SOURCE_REMOVE;
}

}  // namespace testsupport
