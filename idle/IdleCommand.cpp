#include "idle/IdleCommand.h"

#include "idle/IdleTime.h"

namespace halvorine {

const char kIdleUsage[] =
    "Usage: halvorine-idle [--after TIME]\n"
    "       halvorine-idle --add-to-xscreensaver\n"
    "Starts the Halvorine screen saver when you have been idle for TIME: minutes\n"
    "(10), or seconds with an s (20s); 0 never. Without --after, the IdleMinutes\n"
    "setting, 10 minutes when it is not set. Under xscreensaver it starts nothing:\n"
    "--add-to-xscreensaver puts Halvorine into xscreensaver's list instead.\n";

IdleCommand ParseIdleCommand(const std::vector<std::string>& args) {
  IdleCommand command;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      command.help = true;
    } else if (arg == "--add-to-xscreensaver") {
      command.add_to_xscreensaver = true;
    } else if (arg == "--after" || arg.starts_with("--after=")) {
      std::string value;
      if (arg == "--after") {
        if (i + 1 == args.size()) {
          command.error = "--after needs a time: minutes (10) or seconds (20s)";
          return command;
        }
        value = args[++i];
      } else {
        value = arg.substr(8);
      }
      command.after = ParseIdleTime(value);
      if (!command.after) {
        command.error = "\"" + value + "\" is no idle time: minutes (10) or seconds (20s), at most a day";
        return command;
      }
    } else {
      command.error = "unknown argument \"" + arg + "\"";
      return command;
    }
  }
  return command;
}

}  // namespace halvorine
