#pragma once
// Kept apart from Qt's headers: Xlib's macros (Status, Bool) clash with them.
namespace halvorine::platform {
// Suspends or resumes the X server's screen saver for this client's connection.
void SuspendXScreenSaver(void* xlib_display, bool suspend);
}  // namespace halvorine::platform
