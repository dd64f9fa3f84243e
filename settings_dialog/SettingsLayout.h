#pragma once
// The settings dialog as it was drawn: every control's kind, name, caption,
// place (twips), font, alignment and tool tip, and the focus order. Each
// platform makes its own controls from this.
#include <cstdint>
#include <string>
#include <vector>

namespace halvorine {

enum class ControlKind {
  kPicture,       // a still picture (the banner, the photograph)
  kLabel,
  kVersionLabel,  // grey text
  kLink,          // blue, underlined, the pointing hand; takes no focus
  kHeader,        // white on purple, with an outline
  kFileBox,       // a one-line text box with a plain outline
  kFrame,         // a white box with an outline and a bold title
  kOption,        // an option button inside the frame
  kKeyHelp,       // read-only grey text
  kButton,
};

enum class FontStyle {
  kDefault,      // "MS Sans Serif" 8.25 pt
  kDefaultBold,
  kArial,        // Arial 9.75 pt
  kArialBold,
  kArialBoldItalic,
  kArialBoldUnderline,
};
inline constexpr double kDefaultFontPoints = 8.25;
inline constexpr double kArialFontPoints = 9.75;

enum class Alignment { kLeft, kCentre, kRight };

struct TwipRect {
  int left = 0, top = 0, width = 0, height = 0;
};

struct ControlLayout {
  ControlKind kind;
  std::string name;     // with a control array's index: "txtImageFile_12"
  std::string caption;  // a picture's: its file name among the program's pictures
  TwipRect place;       // in the form; an option's in its frame
  FontStyle font = FontStyle::kDefault;
  Alignment alignment = Alignment::kLeft;
  std::string tool_tip;
  // The element of a control array: box 0-39, option 0-2, key help 0-1; a
  // panorama row's label: its row, 0-9.
  int index = -1;
};

inline constexpr const char* kSettingsCaption = "Halvorine Settings";
// A panorama row's label ("Panorama 1" to "Panorama 10", index 0 to 9) takes
// a double-click: one wide photo made into that row's four pictures.
inline constexpr const char* kPanoramaRowToolTip =
    "Double-click to make one panorama photo (all the way round, or part of it) into this panorama";
// The import's messages, and its follow-up question for a photo that does
// not say how far it goes round (a spin box of degrees).
inline constexpr const char* kPanoramaPictureTitle = "Panorama Picture";
inline constexpr const char* kPhotoDegreesQuestion = "How far does this photo go round?";
inline constexpr TwipRect kSettingsClientArea{0, 0, 11730, 6975};

// Colours, 0xRRGGBB.
inline constexpr std::uint32_t kFormColour = 0xE0E0E0;
inline constexpr std::uint32_t kVersionColour = 0x808080;
inline constexpr std::uint32_t kLinkColour = 0x0000FF;
inline constexpr std::uint32_t kHeaderTextColour = 0xFFFFFF;
inline constexpr std::uint32_t kHeaderColour = 0x800080;
inline constexpr std::uint32_t kKeyHelpColour = 0xC0C0C0;
inline constexpr std::uint32_t kOutlineColour = 0x000000;

// Every control, in the order they are made (the frame before its options).
const std::vector<ControlLayout>& SettingsControls();
// The names of the controls that take the focus, in focus order.
const std::vector<std::string>& SettingsFocusOrder();

}  // namespace halvorine
