#pragma once
// The programs: list of xscreensaver's settings file (~/.xscreensaver):
// one value continued over lines by a backslash at their end, its entries
// separated by the two characters \n, each entry
//   [-] [VISUAL:] ["Label"] command [arguments]
// where "-" marks an entry the user switched off. Halvorine's entry is added
// as the first entry, every other byte of the file kept.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorine {

struct XScreenSaverEntry {
  bool enabled = true;
  std::string command;  // the entry without its "-", visual and label
};

// The entries of the programs: list of a settings text; nothing when it
// has no programs: list. `key` is "programs:" in ~/.xscreensaver and
// "*programs:" in the system's defaults (app-defaults/XScreenSaver).
std::optional<std::vector<XScreenSaverEntry>> ProgramsOf(std::string_view text, std::string_view key = "programs:");

// Whether an entry runs Halvorine: its command is the hack "halvorine" or
// the program itself, by any path.
bool RunsHalvorine(const XScreenSaverEntry& entry);

// The text with `entry` added first to its programs: list; nothing when the
// list holds Halvorine already (switched on or off: the user's choice
// stands). A text without a programs: list gets one at its end.
std::optional<std::string> WithProgramAdded(std::string_view text, std::string_view entry);

// A new settings text from the system's defaults: their programs: list,
// which xscreensaver would start from, with `entry` first. The other
// settings are left to the defaults, as xscreensaver reads them.
std::string SettingsFromSystemDefaults(std::string_view app_defaults, std::string_view entry);

}  // namespace halvorine
