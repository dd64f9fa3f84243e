#include "app/windows/WinPlatform.h"

#include "app/windows/frmMain.h"
#include "app/windows/frmPreview.h"
#include "app/windows/frmSettings.h"
#include "platform/windows/desktop/WinApplication.h"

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

std::string WinPlatform::CommandLine() { return ArgumentsOf(GetCommandLineA()); }

void WinPlatform::ShowPreview(std::int32_t host_window) {
  if (ShowPreviewInside(host_window)) window_open_ = true;
}

void WinPlatform::ShowSettingsDialog() {
  if (ShowSettingsForm(*this)) window_open_ = true;
}

void WinPlatform::ShowViewer() {
  auto* viewer = new frmMain(*this);
  viewer->Form_Load();
}

void WinPlatform::ShowMessage(const std::string& text, const std::string& title) {
  MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK);
}

int WinPlatform::Run() {
  if (!window_open_) return 0;
  return platform::RunMessageLoop();
}

}  // namespace halvorine
