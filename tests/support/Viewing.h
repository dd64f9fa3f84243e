#pragma once
// What the tests of the full-screen viewer (on Linux, and the Windows
// program under Wine) look for on the screen.
#include <chrono>

#include "support/X11.h"

namespace halvorine::test {

// The viewer's window ("Loading Halvorine...") once it covers width x height
// from the screen's top-left corner; 0 when it did not within `timeout`.
unsigned long WaitForViewerCovering(X11Display& x, int width, int height, std::chrono::milliseconds timeout);
// A panorama, not the white background: many colours, none of the corners white.
void ExpectPanorama(const Picture& shot);

}  // namespace halvorine::test
