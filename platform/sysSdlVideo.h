#pragma once
// Internal to platform/: the SDL video session that the window, the display
// enumeration and the event queue share. Not for use outside this folder.
#include <string>

// Sets the process-wide SDL hints (no signal handlers, X11 class "vortex", no
// minimising on focus loss, closing the window is no quit event) and initialises SDL's
// video subsystem, counted. False with SDL's reason in *pError when there is no usable
// display.
bool AcquireSdlVideo(std::string* pError);

// Ends one AcquireSdlVideo that succeeded.
void ReleaseSdlVideo();

// True while SDL's video runs on a Wayland compositor (not on X11, nor Xwayland).
bool IsWaylandVideo();
