#pragma once
// The display modes the X server offers for the screen (XRandR), kept
// apart from Qt's headers, whose names clash with Xlib's macros.
#include <cstdint>
#include <vector>

namespace halvorine::platform {

struct XDisplayMode {
  std::uint32_t width, height, refresh_hz, depth;
};

// The modes of the screen's outputs, the primary monitor's current one
// first; when XRandR cannot tell, that one alone. In the display's pixels.
std::vector<XDisplayMode> ListXDisplayModes(void* xlib_display);

}  // namespace halvorine::platform
