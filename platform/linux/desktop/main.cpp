#include "platform/linux/desktop/LinuxStartupPlatform.h"
#include "startup/Startup.h"

int main(int argc, char** argv) {
  halvorine::LinuxStartupPlatform platform(argc, argv);
  halvorine::Main(platform);
  return platform.Run();
}
