#include "platform/windows/desktop/WinStartupPlatform.h"

#include "platform/Desktop.h"
#include "platform/ProgramFolder.h"
#include "platform/windows/desktop/WinApplication.h"
#include "platform/windows/desktop/frmMain.h"
#include "platform/windows/desktop/frmPreview.h"
#include "platform/windows/desktop/frmSettings.h"

namespace halvorine {

std::string ArgumentsOf(const std::string& line) {
  std::size_t i = 0;
  if (i < line.size() && line[i] == '"') {
    std::size_t close = line.find('"', 1);
    i = close == std::string::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return line.substr(i);
}

std::string WinStartupPlatform::CommandLine() { return ArgumentsOf(GetCommandLineA()); }

std::string WinStartupPlatform::ProgramFolder() { return platform::ProgramFolder(); }

void WinStartupPlatform::ShowPreview(std::int32_t host_window) {
  if (ShowPreviewInside(host_window)) window_open_ = true;
}

void WinStartupPlatform::ShowSettingsDialog() {
  if (ShowSettingsForm()) window_open_ = true;
}

platform::Desktop& WinStartupPlatform::Desktop() { return platform::TheDesktop(); }

void WinStartupPlatform::ShowViewer() {
  auto* viewer = new frmMain();
  viewer->Form_Load();
}

void WinStartupPlatform::ShowMessage(const std::string& text, const std::string& title) {
  MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK);
}

int WinStartupPlatform::Run() {
  if (!window_open_) return 0;
  return platform::RunMessageLoop();
}

}  // namespace halvorine
