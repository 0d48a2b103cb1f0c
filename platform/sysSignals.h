#pragma once
// Termination signals as a quit request: SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C in the
// terminal, the end of the session) no longer end the process on the spot, where the
// display mode would stay changed and the unpacked content would stay on disk; the main
// loop sees a quit message instead (PeekMessage) and the program shuts down as on Escape.

// Installs the handlers. A second Ctrl+C while the first is still being honoured ends the
// process at once, for a start-up that is stuck.
void sysInstallQuitSignals();

// Start-up is over: from here the main loop takes a quit request within a frame, or the
// shutdown runs already, and a second Ctrl+C must not cut that short (leaving the content
// on disk and the display mode changed). Further signals are then only noted.
void sysEndStartUp();

// A quit request of the program's own (the display went away), seen like a signal.
void sysRequestQuit();

// True once one of the signals, or a request, has arrived (and stays true).
bool sysQuitSignalled();

// True the first time it is asked after a signal arrived: the message queue turns that
// into its one WM_QUIT.
bool sysTakeQuitSignal();

// Tests: forgets a signal that arrived, and that start-up ended.
void sysResetQuitSignal();
