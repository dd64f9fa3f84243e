// A stand-in for the display settings' preview pane, for the preview test:
// a window of its own that the preview is placed in. It writes its window's
// number to REPORT, waits MILLISECONDS, then writes what children its window
// has (class, whether a child window, size, visible) and the size of its own
// client area, and destroys its window.
// Usage: preview_host REPORT MILLISECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::FILE* g_report = nullptr;

BOOL CALLBACK ReportChild(HWND child, LPARAM) {
  char type[128] = {};
  GetClassNameA(child, type, sizeof type);
  RECT r{};
  GetWindowRect(child, &r);
  const LONG style = GetWindowLongA(child, GWL_STYLE);
  std::fprintf(g_report, "child %s child-style=%d size=%ldx%ld visible=%d\n", type, (style & WS_CHILD) ? 1 : 0,
               r.right - r.left, r.bottom - r.top, IsWindowVisible(child) ? 1 : 0);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  g_report = std::fopen(argv[1], "w");
  if (!g_report) return 2;
  WNDCLASSA type{};
  type.lpfnWndProc = DefWindowProcA;
  type.hInstance = GetModuleHandleA(nullptr);
  type.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  type.lpszClassName = "PreviewHost";
  RegisterClassA(&type);
  HWND host = CreateWindowExA(0, "PreviewHost", "Preview host", WS_POPUP | WS_VISIBLE, 40, 40, 152, 112, nullptr,
                              nullptr, type.hInstance, nullptr);
  std::fprintf(g_report, "host %ld\n", static_cast<long>(reinterpret_cast<INT_PTR>(host)));
  std::fflush(g_report);
  const DWORD until = GetTickCount() + static_cast<DWORD>(std::atoi(argv[2]));
  while (GetTickCount() < until) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(20);
  }
  RECT client{};
  GetClientRect(host, &client);
  std::fprintf(g_report, "client %ldx%ld\n", client.right, client.bottom);
  EnumChildWindows(host, ReportChild, 0);
  std::fprintf(g_report, "end\n");
  std::fclose(g_report);
  DestroyWindow(host);
  return 0;
}
