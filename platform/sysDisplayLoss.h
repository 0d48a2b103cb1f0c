#pragma once
// The display going away (the X server ends, the session is logged out from its menu)
// as a quit request: the program shuts down as on Escape, exit code 0. Xlib's own
// handler, and GDK's that replaces it process-wide (and so also catches SDL's
// connection), end the process on the spot instead, with the content left on disk.
//
// On Wayland SDL reports a lost compositor itself, as SDL_QUIT.

struct SDL_Window;

// After GTK opened its display: puts our handler in place of GDK's and keeps GDK's
// connection from ending the process. Harmless without GTK or on another backend.
void sysWatchGtkDisplay();

// After SDL opened the window: the same for SDL's connection.
void sysWatchSdlWindow(SDL_Window* pWindow);

// True once a watched connection was lost, or, with a window, when that window's Wayland
// connection has failed. Nothing may be shown on such a display any more.
bool sysDisplayLost(SDL_Window* pWindow = nullptr);
