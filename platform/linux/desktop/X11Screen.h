#pragma once
// The X display's monitors and pointer, in the display's own pixels,
// whatever scaling the window toolkit applies. Kept apart from Qt's
// headers: Xlib's macros clash with them.
#include <vector>

#include "platform/Desktop.h"

namespace halvorine::platform {

// The X server's Xinerama heads (which today's servers take from RandR),
// the primary first: the head of RandR's primary monitor, or else the first
// head. Where the server has no such list, the whole screen as one monitor.
// Empty without a display.
std::vector<PixelRect> ListX11Monitors(void* xlib_display);

// Asks the window manager to spread a full-screen window over every monitor
// (EWMH _NET_WM_FULLSCREEN_MONITORS); harmless without one, and nothing to
// do with a single monitor.
void SpanFullScreenWindow(void* xlib_display, unsigned long window);

// Moves the pointer to (x, y) on the screen.
void WarpX11Pointer(void* xlib_display, int x, int y);

}  // namespace halvorine::platform
