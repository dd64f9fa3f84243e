#include <algorithm>

#include "platform/windows/desktop/WinDesktop.h"
#include "platform/windows/desktop/WinApplication.h"

#include <shellapi.h>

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

}  // namespace

void WinDesktop::SetScreenSaverActive(bool active) {
  // For this session only: without SPIF_UPDATEINIFILE nothing reaches the
  // user's profile.
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active ? TRUE : FALSE, nullptr, 0);
}

void WinDesktop::ShowCursor(bool show) { ::ShowCursor(show ? TRUE : FALSE); }

void WinDesktop::SetCursorPos(int x, int y) {
  std::vector<PixelRect> monitors = Monitors();
  if (monitors.empty()) return;
  const PixelRect& primary = monitors.front();
  ::SetCursorPos(std::clamp(x, primary.x, primary.x + primary.width - 1),
                 std::clamp(y, primary.y, primary.y + primary.height - 1));
}

// The primary monitor's pixels at the desktop's dots per inch.
double WinDesktop::ScreenWidthTwips() { return GetSystemMetrics(SM_CXSCREEN) * TwipsPerPixel(); }
double WinDesktop::ScreenHeightTwips() { return GetSystemMetrics(SM_CYSCREEN) * TwipsPerPixel(); }

std::vector<PixelRect> WinDesktop::Monitors() {
  std::vector<PixelRect> monitors;
  EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  if (monitors.empty()) monitors.push_back({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  return monitors;
}

void WinDesktop::OpenWebAddress(const std::string& address) {
  // The program's own addresses only; the user's default browser opens them,
  // with the settings dialog as the owner of anything the shell shows.
  ShellExecuteA(DialogWindow(), "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace halvorine::platform
