#include "platform/linux/desktop/XDisplayModes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>

#include "platform/linux/desktop/X11Screen.h"

namespace halvorine::platform {

std::vector<XDisplayMode> ListXDisplayModes(void* xlib_display) {
  std::vector<XDisplayMode> modes;
  auto* display = static_cast<Display*>(xlib_display);
  if (!display) return modes;
  int screen = DefaultScreen(display);
  auto depth = static_cast<std::uint32_t>(DefaultDepth(display, screen));
  // The current mode is the primary monitor's: with several monitors the
  // screen spans them all.
  std::vector<PixelRect> monitors = ListX11Monitors(display);
  if (monitors.empty()) return modes;
  XDisplayMode current{static_cast<std::uint32_t>(monitors.front().width),
                       static_cast<std::uint32_t>(monitors.front().height), 60, depth};
  modes.push_back(current);

  int event_base = 0, error_base = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base)) return modes;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, RootWindow(display, screen));
  if (!resources) return modes;
  for (int i = 0; i < resources->nmode; ++i) {
    const XRRModeInfo& info = resources->modes[i];
    std::uint32_t refresh = 0;
    if (info.hTotal && info.vTotal)
      refresh = static_cast<std::uint32_t>(std::lround(static_cast<double>(info.dotClock) / (info.hTotal * info.vTotal)));
    XDisplayMode mode{info.width, info.height, refresh ? refresh : 60, depth};
    if (mode.width == current.width && mode.height == current.height && modes.size() == 1 && refresh)
      modes[0].refresh_hz = refresh;  // the current mode's real rate
    modes.push_back(mode);
  }
  XRRFreeScreenResources(resources);
  return modes;
}

}  // namespace halvorine::platform
