#pragma once
// The still preview picture, placed inside a window of the display settings.
#include <cstdint>

namespace halvorine {

// Makes the preview a child covering the host's client area and shows it;
// false when the host names no window (nothing is shown then). The preview
// lasts until the host's window goes; then the message loop ends.
bool ShowPreviewInside(std::int32_t host_window);

}  // namespace halvorine
