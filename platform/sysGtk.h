#pragma once
// The GTK session shared by the settings dialog and the message boxes: one initialisation
// per process, modal runs that a quit signal ends, and the final drain that lets SDL take
// the display over again.
#include <string>

typedef struct _GtkDialog GtkDialog;
typedef struct _GtkWidget GtkWidget;

// Initialises GTK once per process (with the dialog's resources and style), on the
// window system that SDL's video uses where it is up; later calls give the first outcome. False with the reason in *pError (may be null) when GTK cannot
// open a display.
bool sysInitGtk(std::string* pError);

// Runs the dialog modally and returns its response. A quit signal (sysSignals.h) that
// arrives before or while it runs ends it with GTK_RESPONSE_DELETE_EVENT, as closing it would.
int sysRunGtkDialog(GtkDialog* pDialog);

// Makes the toplevel take the keyboard focus once it is on the screen. Where no window
// manager runs nobody hands a new window the keyboard, and Return and Escape reach only the
// focused window; focusing a window that is not yet mapped fails.
void sysTakeFocusWhenMapped(GtkWidget* pToplevel);

// Lets GTK finish its pending work (unmapping, destroying) and syncs with the display.
void sysDrainGtkEvents();
