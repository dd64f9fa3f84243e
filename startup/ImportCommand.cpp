#include "startup/ImportCommand.h"

#include <charconv>

#include "settings/SettingsSchema.h"
#include "settings_dialog/PanoramaImport.h"
#include "startup/DefaultSettings.h"

namespace halvorine {
namespace {

const char kUsage[] =
    "usage: halvorine-import PHOTO PANORAMA_NUMBER\n"
    "Cuts one wide photo that goes all the way round (a 360-degree strip, or a 2:1 photo sphere) into the four\n"
    "pictures of panorama PANORAMA_NUMBER (1 to 10) and sets them in Halvorine's settings.\n";

// As a first start of the screen saver would: settings that are not there
// yet get the defaults first, so that a later first start does not write
// them over the panorama imported now.
void EnsureSettings(platform::Registry& store, const std::string& program_folder) {
  if (ReadSetting(store, kSettingsRoot, kSettingsKeyPath, kDefaultSet).ToText().empty()) {
    CreateSettingsKey(store, kSettingsRoot, kSettingsKeyPath);
    WriteSetting(store, kSettingsRoot, kSettingsKeyPath, kDefaultSet, SettingValue("No"), kRegSz);
  }
  if (ReadSettingText(store, kDefaultSet) == "No") WriteDefaultSettings(store, program_folder);
}

}  // namespace

int RunImportCommand(platform::Registry& store, platform::Files& files, const std::vector<std::string>& arguments,
                     const std::string& program_folder, const std::string& panorama_folder, std::ostream& out,
                     std::ostream& err) {
  if (arguments.size() != 2 || arguments[0].empty()) {
    err << kUsage;
    return 2;
  }
  const std::string& number = arguments[1];
  int panorama = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), panorama);
  if (ec != std::errc() || end != number.data() + number.size() || panorama < 1 || panorama > 10) {
    err << "halvorine-import: the panorama number must be 1 to 10, not \"" << number << "\".\n" << kUsage;
    return 2;
  }
  EnsureSettings(store, program_folder);
  ImportedPanorama imported = ImportWidePhoto(store, files, arguments[0], panorama - 1, panorama_folder);
  if (!imported.error.empty()) {
    err << "halvorine-import: " << imported.error << "\n";
    return 1;
  }
  for (const std::string& path : imported.paths) out << path << "\n";
  return 0;
}

}  // namespace halvorine
