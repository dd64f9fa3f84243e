#pragma once
#include "startup/StartupPlatform.h"

namespace halvorine {

// Start-up's window-system services on a Linux desktop (Qt on X11).
class LinuxStartupPlatform final : public StartupPlatform {
 public:
  LinuxStartupPlatform(int argc, char** argv);
  ~LinuxStartupPlatform() override;
  std::string CommandLine() override;
  std::string ProgramFolder() override;
  void ShowPreview(std::int32_t host_window) override;
  void ShowSettingsDialog() override;
  bool ShowHostedViewer() override;
  platform::Desktop& Desktop() override;
  void ShowViewer() override;
  void ShowMessage(const std::string& text, const std::string& title) override;

  // Runs the windows that start-up opened until the last one closes; returns
  // at once when none is open.
  int Run();

 private:
  void StartHosted(const std::string& host_window);
  int argc_;
  char** argv_;
  bool window_open_ = false;
};

}  // namespace halvorine
