#include "platform/linux/desktop/X11Screen.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace halvorine::platform {
namespace {

// Where RandR says the primary monitor lies, if it names one.
bool RandrPrimary(Display* display, PixelRect* out) {
  int event_base = 0, error_base = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base)) return false;
  int major = 0, minor = 0;
  if (!XRRQueryVersion(display, &major, &minor) || (major == 1 && minor < 5)) return false;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  if (!monitors) return false;
  bool found = false;
  for (int i = 0; i < count && !found; ++i)
    if (monitors[i].primary) {
      *out = {monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
      found = true;
    }
  XRRFreeMonitors(monitors);
  return found;
}

// The Xinerama heads in the server's own order.
std::vector<PixelRect> XineramaHeads(Display* display) {
  std::vector<PixelRect> monitors;
  int event_base = 0, error_base = 0;
  if (XineramaQueryExtension(display, &event_base, &error_base) && XineramaIsActive(display)) {
    int count = 0;
    if (XineramaScreenInfo* heads = XineramaQueryScreens(display, &count)) {
      for (int i = 0; i < count; ++i)
        if (heads[i].width > 0 && heads[i].height > 0)
          monitors.push_back({heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height});
      XFree(heads);
    }
  }
  return monitors;
}

}  // namespace

std::vector<PixelRect> ListX11Monitors(void* xlib_display) {
  auto* display = static_cast<Display*>(xlib_display);
  if (!display) return {};
  std::vector<PixelRect> monitors = XineramaHeads(display);
  if (monitors.empty()) {
    int screen = DefaultScreen(display);
    monitors.push_back({0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});
    return monitors;
  }
  PixelRect primary;
  if (RandrPrimary(display, &primary)) {
    auto it = std::find(monitors.begin(), monitors.end(), primary);
    if (it != monitors.end()) std::rotate(monitors.begin(), it, it + 1);
  }
  return monitors;
}

void SpanFullScreenWindow(void* xlib_display, unsigned long window) {
  auto* display = static_cast<Display*>(xlib_display);
  if (!display) return;
  std::vector<PixelRect> heads = XineramaHeads(display);
  if (heads.size() < 2) return;
  // The heads that lie furthest out on each side, by their Xinerama index.
  auto index_of = [&](auto better) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < heads.size(); ++i)
      if (better(heads[i], heads[best])) best = i;
    return static_cast<long>(best);
  };
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_FULLSCREEN_MONITORS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = index_of([](const PixelRect& a, const PixelRect& b) { return a.y < b.y; });
  event.xclient.data.l[1] = index_of([](const PixelRect& a, const PixelRect& b) {
    return a.y + a.height > b.y + b.height;
  });
  event.xclient.data.l[2] = index_of([](const PixelRect& a, const PixelRect& b) { return a.x < b.x; });
  event.xclient.data.l[3] = index_of([](const PixelRect& a, const PixelRect& b) { return a.x + a.width > b.x + b.width; });
  event.xclient.data.l[4] = 1;  // a normal application
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

void WarpX11Pointer(void* xlib_display, int x, int y) {
  auto* display = static_cast<Display*>(xlib_display);
  if (!display) return;
  XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  XFlush(display);
}

}  // namespace halvorine::platform
