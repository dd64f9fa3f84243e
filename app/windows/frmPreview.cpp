#include "app/windows/frmPreview.h"

#include <cstdint>

#include "platform/windows/desktop/WinApplication.h"

namespace halvorine {
namespace {

// How often the host's window is looked for: a host in another process may
// end without our child being told.
constexpr UINT kHostCheckMilliseconds = 250;
constexpr UINT_PTR kHostCheckTimer = 1;

HWND g_host = nullptr;
HBITMAP g_picture = nullptr;
int g_picture_width = 0, g_picture_height = 0;

LRESULT CALLBACK PreviewProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT: {
      // The picture unscaled from the top-left corner; the rest is white.
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (g_picture) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, g_picture);
        BitBlt(dc, 0, 0, g_picture_width, g_picture_height, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_TIMER:
      if (w == kHostCheckTimer && !IsWindow(g_host)) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, w, l);
  }
}

}  // namespace

bool ShowPreviewInside(std::int32_t host_window) {
  // Window handles are 32-bit numbers, sign-extended on 64-bit systems.
  HWND host = reinterpret_cast<HWND>(static_cast<std::intptr_t>(host_window));
  // A number that names no window would leave a stray window behind.
  if (!IsWindow(host)) return false;
  g_host = host;
  RECT rectangle{};
  GetClientRect(host, &rectangle);

  pictures::Image picture;
  if (platform::LoadPictureResource(platform::kPreviewPictureResource, &picture)) {
    g_picture = platform::BitmapOf(picture);
    g_picture_width = picture.width;
    g_picture_height = picture.height;
  }
  // The form: no border, white, 2280 x 1680 twips; made hidden.
  const char* type = platform::WindowClass("HalvorinePreview", PreviewProcedure,
                                           static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HWND preview = CreateWindowExA(0, type, "Halvorine Preview", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, 152, 112,
                                 nullptr, nullptr, platform::ProgramInstance(), nullptr);
  if (!preview) return false;
  LONG style = GetWindowLongA(preview, GWL_STYLE);
  SetWindowLongA(preview, GWL_STYLE, style | WS_CHILD);
  SetParent(preview, host);
  SetWindowLongPtrA(preview, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(host));
  SetWindowPos(preview, nullptr, 0, 0, rectangle.right, rectangle.bottom,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetTimer(preview, kHostCheckTimer, kHostCheckMilliseconds, nullptr);
  return true;
}

}  // namespace halvorine
