// halvorine-idle: starts the screen saver when the user is idle (see
// IdleDaemon), or puts it into xscreensaver's list.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/linux/idle/AddToXScreenSaver.h"
#include "app/linux/idle/IdleDaemon.h"
#include "idle/IdleCommand.h"
#include "idle/IdleTime.h"
#include "platform/linux/desktop/LinuxFiles.h"
#include "platform/linux/store/SqliteRegistry.h"

int main(int argc, char** argv) {
  using namespace halvorine;
  IdleCommand command = ParseIdleCommand(std::vector<std::string>(argv + 1, argv + argc));
  if (command.help) {
    std::fputs(kIdleUsage, stdout);
    return 0;
  }
  if (!command.error.empty()) {
    std::fprintf(stderr, "halvorine-idle: %s\n%s", command.error.c_str(), kIdleUsage);
    return 2;
  }
  platform::LinuxFiles files;
  if (command.add_to_xscreensaver) {
    const char* home = std::getenv("HOME");
    return AddToXScreenSaver(home ? home : "", files.ProgramFolder(), std::cout, std::cerr);
  }

  std::chrono::seconds limit = kDefaultIdleTime;
  if (command.after) {
    limit = *command.after;
  } else {
    platform::SqliteRegistry store(platform::DefaultRegistryPath());
    std::string error;
    if (auto setting = ReadIdleTime(store, &error)) {
      limit = *setting;
    } else {
      std::fprintf(stderr, "halvorine-idle: %s; waiting the default %lld minutes.\n", error.c_str(),
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::minutes>(kDefaultIdleTime).count()));
    }
  }
  if (limit.count() == 0) {
    std::fprintf(stderr, "halvorine-idle: the idle time is 0: the screen saver is never started.\n");
    return 0;
  }

  QCoreApplication application(argc, argv);
  IdleDaemon daemon(files.ProgramFolder() + "/Tavrin.scr", limit);
  if (std::optional<int> ended = daemon.Start()) return *ended;
  return QCoreApplication::exec();
}
