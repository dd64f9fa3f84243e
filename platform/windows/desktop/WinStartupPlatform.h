#pragma once
#include "startup/StartupPlatform.h"

namespace halvorine {

// Start-up's window-system services on Windows.
class WinStartupPlatform final : public StartupPlatform {
 public:
  std::string CommandLine() override;
  std::string ProgramFolder() override;
  void ShowPreview(std::int32_t host_window) override;
  void ShowSettingsDialog() override;
  platform::Desktop& Desktop() override;
  void ShowViewer() override;
  void ShowMessage(const std::string& text, const std::string& title) override;

  // Runs the windows that start-up opened until the last one closes; returns
  // at once when none is open.
  int Run();

 private:
  bool window_open_ = false;
};

// The arguments after the program's name in a command line as Windows
// gives it (the name may be quoted and hold spaces).
std::string ArgumentsOf(const std::string& command_line);

}  // namespace halvorine
