#pragma once
// The X server's own screen saver (its blanking timer), turned off for a run
// and back on after it. Only that timer: the server's monitor power-off
// (DPMS) keeps its own timeouts, so a screen saver left running overnight
// still lets the monitor sleep. (Suspending the X screen saver through its
// extension would stop the DPMS timers as well.)
// Kept apart from Qt's headers: Xlib's macros (Status, Bool) clash with them.
namespace halvorine::platform {

// Sets the server's screen-saver timeout to zero. The timeout it had is
// also kept in a property of the root window, so that a run that died
// without restoring it is mended by the next one.
void TurnOffXScreenSaverTimer(void* xlib_display);
// Gives back the kept timeout, unless someone else has set one since.
void RestoreXScreenSaverTimer(void* xlib_display);

}  // namespace halvorine::platform
