#pragma once
// The settings dialog's rules, apart from its widgets: which chosen files a
// box takes, which resolution option a stored value selects, and the wording
// of the resolution options' tool tips.
#include <optional>
#include <string>

namespace halvorine {

// The wide-photo picker (a panorama from one photo) takes every picture
// format; it has no extension rule.
enum class Picker { kPicture, kMusic, kWidePhoto };

struct PickerTexts {
  std::string filter_name;  // "Image Files (*.jpg;*.bmp)"
  std::string patterns;     // "*.jpg *.bmp"
  std::string title;
  std::string refusal;      // the message when a file of another type is chosen
};
PickerTexts TextsFor(Picker picker);

// Only the last three characters count, lower-cased: "jpg" or "bmp" for a
// picture, "mp3" for music.
bool ExtensionAccepted(const std::string& file, Picker picker);

// The option (0 Low, 1 Medium, 2 Maximum) that a stored ImageResolution
// selects: the text as a whole number. Nothing for an empty text, a text
// that is not a number, or a number that names no option.
std::optional<int> ResolutionOptionFor(const std::string& stored);

struct ResolutionToolTips {
  std::string maximum, medium, low;
};
inline constexpr const char* kMaximumToolTipAsCreated =
    "The maximum your computer can do (automatically detected after running the first time)";
inline constexpr const char* kLowerToolTipAsCreated = "(automatically detected after running the first time)";

// The tool tips worded with the detected sizes, their half and their quarter;
// nothing when either size is missing or not a number. The sizes are read
// with a "." in every locale; the halves and quarters are shown with the
// user's decimal separator (a whole character, in UTF-8).
std::optional<ResolutionToolTips> ToolTipsFor(const std::string& width, const std::string& height,
                                              const std::string& decimal_separator);

// A number in its shortest decimal form: 1024, 499.5, 249.75.
std::string ShortestDecimal(double value, const std::string& decimal_separator);

}  // namespace halvorine
