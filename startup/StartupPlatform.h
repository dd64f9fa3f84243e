#pragma once
// What start-up needs of the window system: the command line, the program
// folder, the three modes' windows and a message box.
#include <cstdint>
#include <string>

#include "platform/Desktop.h"

namespace halvorine {

class StartupPlatform {
 public:
  virtual ~StartupPlatform() = default;
  // The arguments after the program's name, as one text.
  virtual std::string CommandLine() = 0;
  // The folder that holds the program file, without a trailing separator.
  virtual std::string ProgramFolder() = 0;
  // Places the still preview picture inside the host window and shows it.
  virtual void ShowPreview(std::int32_t host_window) = 0;
  // Shows the settings dialog, modeless and without an owner.
  virtual void ShowSettingsDialog() = 0;
  // Under a screen-saver host that gives the viewer a window of its own
  // (xscreensaver): shows the viewer there and answers true; the pointer and
  // the screen saver are then the host's.
  virtual bool ShowHostedViewer() { return false; }
  // The desktop whose screen-saver activation and pointer the full-screen
  // start changes.
  virtual platform::Desktop& Desktop() = 0;
  // Shows the full-screen viewer; its load handler runs the whole run.
  virtual void ShowViewer() = 0;
  // A message box with an OK button and no icon.
  virtual void ShowMessage(const std::string& text, const std::string& title) = 0;
};

}  // namespace halvorine
