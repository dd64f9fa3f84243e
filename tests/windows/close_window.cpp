// Closes a top-level window the way the taskbar's Close does: WM_CLOSE
// posted to it, without making it the active window first.
// Usage: close_window TITLE    (exit 1 when no window has that title)
#include <windows.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HWND window = FindWindowA(nullptr, argv[1]);
  if (!window) return 1;
  return PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
}
