#include "platform/windows/desktop/WinApplication.h"

#include <set>

namespace halvorine::platform {

HINSTANCE ProgramInstance() { return GetModuleHandleA(nullptr); }

double TwipsPerPixel() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return 1440.0 / (dpi > 0 ? dpi : 96);
}

bool LoadPictureResource(int id, pictures::Image* picture) {
  HRSRC found = FindResourceA(ProgramInstance(), MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return false;
  HGLOBAL loaded = LoadResource(ProgramInstance(), found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return false;
  std::string data(static_cast<const char*>(bytes), SizeofResource(ProgramInstance(), found));
  std::string error;
  return pictures::DecodePictureBytes(data, 0, 0, picture, &error);
}

HBITMAP BitmapOf(const pictures::Image& picture) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return bitmap;
  auto* to = static_cast<std::uint8_t*>(bits);
  const std::uint8_t* from = picture.rgba.data();
  for (std::size_t i = 0, n = static_cast<std::size_t>(picture.width) * picture.height; i < n; ++i, to += 4, from += 4) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
    to[3] = 0;
  }
  return bitmap;
}

const char* WindowClass(const char* name, WNDPROC procedure, HBRUSH background) {
  static std::set<std::string> registered;
  if (registered.insert(name).second) {
    WNDCLASSEXA type{};
    type.cbSize = sizeof type;
    type.style = CS_DBLCLKS;
    type.lpfnWndProc = procedure;
    type.hInstance = ProgramInstance();
    type.hIcon = LoadIconA(ProgramInstance(), MAKEINTRESOURCEA(kIconResource));
    type.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    type.hbrBackground = background;
    type.lpszClassName = name;
    RegisterClassExA(&type);
  }
  return name;
}

namespace {
HWND g_dialog = nullptr;
}

void SetDialogWindow(HWND window) { g_dialog = window; }
HWND DialogWindow() { return g_dialog; }

int RunMessageLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (g_dialog && IsDialogMessageA(g_dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace halvorine::platform
