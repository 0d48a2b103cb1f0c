#pragma once
// Key presses for a GTK toplevel in tests, header-only so that any test folder can include
// it by path. Events are queued as GDK would queue them after reading them from the X
// server, with the hardware code the keymap gives for the key; events sent through the X
// server would reach whichever window holds the focus, and tests share one server.
#include <gtk/gtk.h>

namespace testsupport {

// Queues one key event (GDK_KEY_PRESS or GDK_KEY_RELEASE) for the toplevel; false when the
// keymap has no key for keyval.
inline bool PutGtkKey(GtkWidget* toplevel, guint keyval, GdkEventType type) {
  GdkWindow* window = gtk_widget_get_window(toplevel);
  GdkDisplay* display = gdk_window_get_display(window);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (!gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) || count == 0)
    return false;
  GdkEvent* event = gdk_event_new(type);
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  event->key.group = static_cast<guint8>(keys[0].group);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gdk_display_put_event(display, event);
  gdk_event_free(event);
  g_free(keys);
  return true;
}

// A press followed by a release of the key.
inline bool PressGtkKey(GtkWidget* toplevel, guint keyval) {
  return PutGtkKey(toplevel, keyval, GDK_KEY_PRESS) && PutGtkKey(toplevel, keyval, GDK_KEY_RELEASE);
}

}  // namespace testsupport
