/*
 * Asks the compositor for a string handle to an SDL window's surface, by which a client on another
 * connection can name it as parent. The constructor makes two round trips on a private queue: one
 * finds the exporter, the next delivers the handle. Each early return leaves the handle empty. The
 * export lives until the destructor runs.
 */
#include "platform/sysWaylandExport.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <cstring>

#include "xdg-foreign-unstable-v1-client-protocol.h"

namespace {

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* exporter = static_cast<zxdg_exporter_v1**>(data);
  if (*exporter || std::strcmp(interface, zxdg_exporter_v1_interface.name) != 0) return;
  *exporter = static_cast<zxdg_exporter_v1*>(wl_registry_bind(registry, name, &zxdg_exporter_v1_interface, 1));
}

// Must exist though it does nothing: libwayland aborts when an event meets a null listener entry.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

void OnHandle(void* data, zxdg_exported_v1*, const char* handle) { *static_cast<std::string*>(data) = handle; }

constexpr zxdg_exported_v1_listener kExportedListener{OnHandle};

}  // namespace

sysWaylandExport::sysWaylandExport(SDL_Window* pWindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!pWindow || !SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return;
  wl_display* display = info.info.wl.display;
  wl_surface* surface = info.info.wl.surface;
  if (!display || !surface) return;
  m_pDisplay = display;
  // A queue of our own on SDL's connection: SDL dispatches the default queue and must
  // not be handed these events, nor we its.
  m_pQueue = wl_display_create_queue(display);
  // Objects inherit the queue of the proxy that creates them, so registry, exporter and export all
  // start on ours and no event slips onto SDL's.
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), m_pQueue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  zxdg_exporter_v1* exporter = nullptr;
  wl_registry_add_listener(registry, &kRegistryListener, &exporter);
  const bool listed = wl_display_roundtrip_queue(display, m_pQueue) >= 0;
  wl_registry_destroy(registry);
  if (!exporter) return;
  // Stored before the round trip's result is checked, so the destructor frees it either way.
  m_pExporter = reinterpret_cast<wl_proxy*>(exporter);
  if (!listed) return;
  zxdg_exported_v1* exported = zxdg_exporter_v1_export(exporter, surface);
  m_pExported = reinterpret_cast<wl_proxy*>(exported);
  zxdg_exported_v1_add_listener(exported, &kExportedListener, &m_strHandle);
  if (wl_display_roundtrip_queue(display, m_pQueue) < 0) m_strHandle.clear();
}

void sysWaylandExport::Sync() {
  // Requests SDL sent earlier share this connection, so they are processed too before this
  // returns.
  if (m_pQueue) wl_display_roundtrip_queue(m_pDisplay, m_pQueue);
}

sysWaylandExport::~sysWaylandExport() {
  // Proxies go before their queue; the flush sends their destroy requests out.
  if (m_pExported) zxdg_exported_v1_destroy(reinterpret_cast<zxdg_exported_v1*>(m_pExported));
  if (m_pExporter) zxdg_exporter_v1_destroy(reinterpret_cast<zxdg_exporter_v1*>(m_pExporter));
  if (m_pDisplay) wl_display_flush(m_pDisplay);
  if (m_pQueue) wl_event_queue_destroy(m_pQueue);
}
