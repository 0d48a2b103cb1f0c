#pragma once
// A Wayland window of ours exported through xdg-foreign: the handle lets a window of
// another connection (GTK's, which is not SDL's) name it as its parent, so that the
// compositor keeps the child above it, also when it is full screen.
#include <string>

struct SDL_Window;
struct wl_display;
struct wl_event_queue;
struct wl_proxy;

class sysWaylandExport {
public:
  // Exports the window's toplevel. Handle() stays empty when the window is not a Wayland
  // one or the compositor offers no exporter.
  explicit sysWaylandExport(SDL_Window* pWindow);
  // Revokes the handle: a child named by it keeps no parent.
  ~sysWaylandExport();
  sysWaylandExport(const sysWaylandExport&) = delete;
  sysWaylandExport& operator=(const sysWaylandExport&) = delete;

  const std::string& Handle() const { return m_strHandle; }

  // Sends what SDL has asked of the window and waits until the compositor has handled it.
  void Sync();

private:
  wl_display* m_pDisplay = nullptr;
  wl_event_queue* m_pQueue = nullptr;
  wl_proxy* m_pExporter = nullptr;
  wl_proxy* m_pExported = nullptr;
  std::string m_strHandle;
};
