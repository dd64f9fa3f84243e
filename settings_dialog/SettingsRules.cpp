#include "settings_dialog/SettingsRules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/RuntimeError.h"
#include "settings/SettingValue.h"

namespace halvorine {

PickerTexts TextsFor(Picker picker) {
  if (picker == Picker::kPicture)
    return {"Image Files (*.jpg;*.bmp)", "*.jpg *.bmp", "Open JPG or BMP File...",
            "Only files with extension jpg or bmp are supported"};
  if (picker == Picker::kWidePhoto)
    return {"Pictures (*.jpg;*.jpeg;*.png;*.webp;*.heic;*.heif;*.bmp;*.tga;*.ppm;*.pgm)",
            "*.jpg *.jpeg *.png *.webp *.heic *.heif *.bmp *.tga *.ppm *.pgm", "Open Panorama Picture...", ""};
  return {"MP3 Files (*.mp3)", "*.mp3", "Open MP3 File...", "Only files with extension mp3 are supported"};
}

bool ExtensionAccepted(const std::string& file, Picker picker) {
  std::string ending = file.size() > 3 ? file.substr(file.size() - 3) : file;
  std::transform(ending.begin(), ending.end(), ending.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (picker == Picker::kWidePhoto) return true;  // the content decides
  if (picker == Picker::kPicture) return ending == "jpg" || ending == "bmp";
  return ending == "mp3";
}

std::optional<int> ResolutionOptionFor(const std::string& stored) {
  if (stored.empty()) return std::nullopt;
  try {
    std::int32_t option = SettingValue(stored).ToInteger();
    if (option >= 0 && option <= 2) return option;
  } catch (const RuntimeError&) {
    // Not a number: no option is selected.
  }
  return std::nullopt;
}

std::string ShortestDecimal(double value, const std::string& decimal_separator) {
  char buffer[512];  // room for the largest double written out in full
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, error == std::errc() ? end : buffer);
  std::size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, decimal_separator);
  return text;
}

std::optional<ResolutionToolTips> ToolTipsFor(const std::string& width, const std::string& height,
                                              const std::string& decimal_separator) {
  if (width.empty() || height.empty()) return std::nullopt;
  double w = 0, h = 0;
  try {
    w = SettingValue(width).ToDouble();
    h = SettingValue(height).ToDouble();
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
  auto size = [&](double divisor) {
    return ShortestDecimal(w / divisor, decimal_separator) + "x" + ShortestDecimal(h / divisor, decimal_separator) + ")";
  };
  return ResolutionToolTips{
      "The maximum your computer can do (automatically detected to be " + size(1),
      "Half maximum your computer can do (automatically detected to be " + size(2),
      "A quarter of the maximum your computer can do (automatically detected to be " + size(4)};
}

}  // namespace halvorine
