#include "startup/Startup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>

#include "platform/RuntimeError.h"
#include "settings/SettingsSchema.h"
#include "startup/DefaultSettings.h"
#include "startup/LenientNumber.h"

namespace halvorine {
namespace {

const char* const kApplicationTitle = "Halvorine";

std::string TrimmedUpper(const std::string& text) {
  auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  std::string trimmed = text.substr(first, text.find_last_not_of(' ') - first + 1);
  std::transform(trimmed.begin(), trimmed.end(), trimmed.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return trimmed;
}

// DefaultSet less its last character, the NUL the stored text carries. An
// empty value cannot be shortened: code 5, taken to mean "no settings yet".
std::string ReadDefaultSet(platform::Registry& store) {
  std::string text = ReadSetting(store, kSettingsRoot, kSettingsKeyPath, kDefaultSet).ToText();
  if (text.empty()) throw InvalidProcedureCall();
  text.pop_back();
  return text;
}

void ShowError(platform::Platform& platform, int code, const std::string& description) {
  platform.ShowMessage("Error " + std::to_string(code) + " " + description, kApplicationTitle);
}

void Dispatch(platform::Platform& platform, const std::string& command_line) {
  switch (ModeOf(command_line)) {
    case StartMode::kPreview:
      platform.ShowPreview(HostWindowOf(command_line));
      break;
    case StartMode::kSettings:
      platform.ShowSettingsDialog();
      break;
    case StartMode::kNothing:
      break;
    case StartMode::kFullScreen:
      StartFullScreen(platform);
      break;
  }
}

}  // namespace

std::string SwitchOf(const std::string& command_line) {
  return TrimmedUpper(command_line).substr(0, 2);
}

std::int32_t HostWindowOf(const std::string& command_line) {
  // After "/P" and one separator, whatever that character is.
  std::string arguments = TrimmedUpper(command_line);
  return ReadLenientInt32(arguments.size() > 3 ? std::string_view(arguments).substr(3) : "");
}

StartMode ModeOf(const std::string& command_line) {
  std::string key = SwitchOf(command_line);
  if (key == "/P") return StartMode::kPreview;
  if (key == "/C") return StartMode::kSettings;
  if (key == "/A") return StartMode::kNothing;
  if (key == "/S") return StartMode::kFullScreen;
  return StartMode::kSettings;
}

void StartFullScreen(platform::Platform& platform) {
  if (platform.ShowHostedViewer()) return;
  platform::Desktop& desktop = platform.Desktop();
  desktop.SetScreenSaverActive(false);
  desktop.ShowCursor(false);
  // The height goes to x and the width to y; both lie far beyond the screen
  // in pixels, so the pointer lands in the bottom-right corner.
  desktop.SetCursorPos(static_cast<int>(std::lround(desktop.ScreenHeightTwips())),
                       static_cast<int>(std::lround(desktop.ScreenWidthTwips())));
  platform.ShowViewer();
}

void Main(platform::Platform& platform) {
  std::string default_set;
  try {
    default_set = ReadDefaultSet(platform.Store());
  } catch (const RuntimeError& error) {
    if (error.code != kErrInvalidProcedureCall) {
      ShowError(platform, error.code, error.what());
      return;
    }
    CreateSettingsKey(platform.Store(), kSettingsRoot, kSettingsKeyPath);
    WriteSetting(platform.Store(), kSettingsRoot, kSettingsKeyPath, kDefaultSet, SettingValue("No"), kRegSz);
    default_set = "No";
  }
  // The trap has one failure to catch; whatever fails from here on ends
  // start-up in order, with the same message.
  try {
    if (default_set == "No") WriteDefaultSettings(platform.Store(), platform.Files().ProgramFolder());
    Dispatch(platform, platform.CommandLine());
  } catch (const RuntimeError& error) {
    ShowError(platform, error.code, error.what());
  } catch (const std::bad_alloc&) {
    ShowError(platform, 7, "Out of memory");
  }
}

}  // namespace halvorine
