#pragma once
// halvorine-idle's command line.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace halvorine {

struct IdleCommand {
  std::optional<std::chrono::seconds> after;  // --after TIME
  bool add_to_xscreensaver = false;           // --add-to-xscreensaver
  bool help = false;
  std::string error;                          // what was wrong with the arguments
};

IdleCommand ParseIdleCommand(const std::vector<std::string>& args);
extern const char kIdleUsage[];

}  // namespace halvorine
