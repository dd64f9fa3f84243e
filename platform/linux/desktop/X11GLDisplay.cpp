#include "platform/linux/desktop/X11GLDisplay.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/linux/desktop/X11Screen.h"
#include "platform/linux/desktop/XDisplayModes.h"

namespace halvorine::platform {
namespace {

void* XlibDisplay() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? static_cast<void*>(x11->display()) : nullptr;
}

// Places a full-screen window over all the monitors (in the display's own
// pixels, whatever Qt's scaling). Without a window manager a plain
// full-screen request would leave the window at 0 x 0, so the geometry is
// set first.
std::vector<PixelRect> CoverAllMonitors(QWindow* window, PixelRect* covered) {
  std::vector<PixelRect> monitors = ListX11Monitors(XlibDisplay());
  QScreen* screen = window->screen();
  const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
  if (monitors.empty() && screen) {  // not on X11
    QRect area = screen->geometry();
    monitors.push_back({static_cast<int>(area.x() * ratio), static_cast<int>(area.y() * ratio),
                        static_cast<int>(std::lround(area.width() * ratio)),
                        static_cast<int>(std::lround(area.height() * ratio))});
  }
  if (monitors.empty()) return {};
  PixelRect all = monitors.front();
  for (const PixelRect& m : monitors) {
    int right = std::max(all.x + all.width, m.x + m.width), bottom = std::max(all.y + all.height, m.y + m.height);
    all.x = std::min(all.x, m.x);
    all.y = std::min(all.y, m.y);
    all.width = right - all.x;
    all.height = bottom - all.y;
  }
  const QRect logical(static_cast<int>(std::floor(all.x / ratio)), static_cast<int>(std::floor(all.y / ratio)),
                      static_cast<int>(std::ceil(all.width / ratio)), static_cast<int>(std::ceil(all.height / ratio)));
  window->setGeometry(logical);
  window->showFullScreen();
  if (window->geometry() != logical) window->setGeometry(logical);
  SpanFullScreenWindow(XlibDisplay(), window->winId());
  window->requestActivate();
  *covered = all;
  return monitors;
}

}  // namespace

GLDisplay X11GLDisplay() {
  GLDisplay display;
  display.modes = [] {
    std::vector<GLDisplay::Mode> modes;
    for (const XDisplayMode& mode : ListXDisplayModes(XlibDisplay()))
      modes.push_back({mode.width, mode.height, mode.refresh_hz, mode.depth});
    return modes;
  };
  display.cover_all_monitors = &CoverAllMonitors;
  return display;
}

}  // namespace halvorine::platform
