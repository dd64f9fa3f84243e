#pragma once
// What the tests of the full-screen viewer (on Linux, and the Windows
// program under Wine) look for on the screen.
#include <chrono>
#include <initializer_list>
#include <string>

#include "support/Process.h"
#include "support/X11.h"

namespace halvorine::test {

// The viewer's window ("Loading Halvorine...") once it covers width x height
// from the screen's top-left corner; 0 when it did not within `timeout`.
unsigned long WaitForViewerCovering(X11Display& x, int width, int height, std::chrono::milliseconds timeout);
// A key typed into a window, focused first.
void PressKey(unsigned long window, const std::string& key);
// The viewer's own keys, one after another with `after_key` between them,
// none of which may end the run; then the picture must change within `turn`.
void ExpectKeysKeepItTurning(X11Display& x, Process& viewer, unsigned long window, std::initializer_list<const char*> keys,
                             std::chrono::milliseconds after_key, std::chrono::milliseconds turn);
// A panorama, not the white background: many colours, none of the corners white.
void ExpectPanorama(const Picture& shot);

}  // namespace halvorine::test
