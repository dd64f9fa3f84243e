#include <windows.h>
#include <objbase.h>

#include "platform/windows/desktop/WinStartupPlatform.h"
#include "startup/Startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The display's own pixels, whatever the desktop's scaling.
  SetProcessDPIAware();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  halvorine::WinStartupPlatform platform;
  halvorine::Main(platform);
  return platform.Run();
}
