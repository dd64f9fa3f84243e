#include "app/linux/LinuxPlatform.h"
#include "startup/Startup.h"

int main(int argc, char** argv) {
  halvorine::LinuxPlatform platform(argc, argv);
  halvorine::Main(platform);
  return platform.Run();
}
