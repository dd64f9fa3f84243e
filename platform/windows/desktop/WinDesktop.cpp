// Screen-saver activation, pointer and screen size on the Windows desktop.
#include <algorithm>

#include "platform/Desktop.h"
#include "platform/windows/desktop/WinApplication.h"

namespace halvorine::platform {
namespace {

// One monitor into the list, the primary first (a system callback: the
// system's calling convention, which a lambda does not have in 32 bits).
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  const RECT& r = info.rcMonitor;
  auto* found = reinterpret_cast<std::vector<PixelRect>*>(list);
  PixelRect rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
  if (info.dwFlags & MONITORINFOF_PRIMARY)
    found->insert(found->begin(), rect);
  else
    found->push_back(rect);
  return TRUE;
}

class WinDesktop final : public Desktop {
 public:
  void SetScreenSaverActive(bool active) override {
    // For this session only: without SPIF_UPDATEINIFILE nothing reaches the
    // user's profile.
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active ? TRUE : FALSE, nullptr, 0);
  }

  void ShowCursor(bool show) override { ::ShowCursor(show ? TRUE : FALSE); }

  void SetCursorPos(int x, int y) override {
    std::vector<PixelRect> monitors = Monitors();
    if (monitors.empty()) return;
    const PixelRect& primary = monitors.front();
    ::SetCursorPos(std::clamp(x, primary.x, primary.x + primary.width - 1),
                   std::clamp(y, primary.y, primary.y + primary.height - 1));
  }

  // The primary monitor's pixels at the desktop's dots per inch.
  double ScreenWidthTwips() override { return GetSystemMetrics(SM_CXSCREEN) * TwipsPerPixel(); }
  double ScreenHeightTwips() override { return GetSystemMetrics(SM_CYSCREEN) * TwipsPerPixel(); }

  std::vector<PixelRect> Monitors() override {
    std::vector<PixelRect> monitors;
    EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    if (monitors.empty())
      monitors.push_back({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    return monitors;
  }
};

}  // namespace

Desktop& TheDesktop() {
  static WinDesktop desktop;
  return desktop;
}

}  // namespace halvorine::platform
