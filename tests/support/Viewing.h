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
// The screen once it shows a panorama (the first textured frame), or as it
// is when `timeout` has passed.
Picture WaitForPanorama(X11Display& x, std::chrono::milliseconds timeout);
// How far apart two columns of the picture are: the mean over the rows of
// the summed channel differences.
double ColumnDifference(const Picture& shot, int a, int b);
// Monitors side by side with their seam between columns `seam - 1` and
// `seam`: the picture continues across it (the columns either side match as
// closely as neighbouring columns inside a monitor do), and the columns at
// `left` and `right` show different parts of the scene.
void ExpectContinuingAcross(const Picture& shot, int seam, int left, int right);

}  // namespace halvorine::test
