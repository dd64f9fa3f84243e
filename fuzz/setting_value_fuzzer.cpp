// Stored setting texts as their readers take them: numbers, the texture
// size, the dialog's option and tool tips.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/RuntimeError.h"
#include "settings/SettingValue.h"
#include "settings_dialog/SettingsRules.h"
#include "viewer/ViewerArithmetic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string stored(reinterpret_cast<const char*>(data), size);
  const std::string text = halvorine::TextUpToNul(stored);
  try {
    halvorine::SettingValue(text).ToInteger();
  } catch (const halvorine::RuntimeError&) {
  }
  try {
    halvorine::TextureSizeFor(4096, 2048, text);
  } catch (const halvorine::RuntimeError&) {
  }
  halvorine::ResolutionOptionFor(text);
  const std::size_t half = text.size() / 2;
  halvorine::ToolTipsFor(text.substr(0, half), text.substr(half), ",");
  return 0;
}
