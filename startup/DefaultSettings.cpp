#include "startup/DefaultSettings.h"

#include "platform/Files.h"
#include "settings/SettingsSchema.h"

namespace halvorine {

void WriteDefaultSettings(platform::Registry& store, const std::string& program_folder) {
  static const char* const kSetNames[] = {"Ardune", "Belwick", "Corrath", "Delmory"};
  const std::string folder = program_folder + platform::kPathSeparator;
  for (int n = 0; n <= 15; ++n) {
    std::string path = folder + "Tavrin " + kSetNames[n / 4] + std::to_string(n % 4 + 1) + ".jpg";
    WriteSettingText(store, ImageFileName(n), path);
  }
  WriteSettingText(store, kMP3File, folder + "Drennow.mp3");
  // Last, so that a run cut short leaves "No" and the next start writes all again.
  WriteSettingText(store, kDefaultSet, "Yes");
}

}  // namespace halvorine
