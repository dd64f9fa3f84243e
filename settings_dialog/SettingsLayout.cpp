#include "settings_dialog/SettingsLayout.h"

#include "settings_dialog/SettingsRules.h"
#include "settings_dialog/modHTMLLink.h"

namespace halvorine {
namespace {

// The key help: five lines, each ended by a line break.
const char* const kKeyNames = "Right Arrow \nLeft Arrow \nDown Arrow \nUp Arrow \nP \n";
const char* const kKeyActions =
    " Rotate/Accelerate Right\n Rotate/Accelerate Left\n Next Panorama\n Previous Panorama\n Pause/Continue\n";

ControlLayout C(ControlKind kind, std::string name, std::string caption, TwipRect place,
                FontStyle font = FontStyle::kDefault, Alignment alignment = Alignment::kLeft, std::string tool_tip = {},
                int index = -1) {
  return {kind, std::move(name), std::move(caption), place, font, alignment, std::move(tool_tip), index};
}

std::vector<ControlLayout> MakeControls() {
  using K = ControlKind;
  using F = FontStyle;
  using A = Alignment;
  std::vector<ControlLayout> c;
  c.push_back(C(K::kPicture, "Image1", "Banner.jpg", {120, 120, 7110, 1890}));
  c.push_back(C(K::kPicture, "Image2", "Picture.jpg", {7800, 360, 3255, 2250}));
  c.push_back(C(K::kVersionLabel, "lblVersionNumber", "Version ", {4680, 2040, 2295, 255}, F::kDefault, A::kRight));
  c.push_back(C(K::kLabel, "lblPanorama_10", "Double click on a box to change the file.", {1320, 2280, 5655, 255},
               F::kDefault, A::kCentre));
  c.push_back(C(K::kLabel, "lblPanorama_11", "Each image should be a square shape for best results.",
               {1320, 2520, 5655, 255}, F::kDefault, A::kCentre));
  for (int k = 0; k < 4; ++k)
    c.push_back(C(K::kLabel, "lblPanorama_" + std::to_string(6 + k), "Image " + std::to_string(k + 1),
                 {1320 + 1440 * k, 2760, 1335, 255}, F::kDefaultBold, A::kCentre));
  for (int r = 0; r < 10; ++r) {
    // Rows 1 to 5 are labels 0 to 4; rows 6 to 10 are labels 17 down to 13.
    int index = r < 5 ? r : 17 - (r - 5);
    c.push_back(C(K::kLabel, "lblPanorama_" + std::to_string(index), "Panorama " + std::to_string(r + 1),
                 {120, 3060 + 360 * r, r == 9 ? 1215 : 1095, 255}, F::kDefaultBold, A::kLeft, kPanoramaRowToolTip, r));
  }
  c.push_back(C(K::kLabel, "lblPanorama_12",
               "Each image is placed on each quarter of the rotating cylinder (panorama).", {1320, 6600, 5655, 255},
               F::kDefault, A::kCentre));
  c.push_back(C(K::kLabel, "lblPanorama_5", "MP3 Music", {7200, 3600, 975, 255}, F::kDefaultBold, A::kRight));
  for (int i = 0; i < 40; ++i)
    c.push_back(C(K::kFileBox, "txtImageFile_" + std::to_string(i), "", {1320 + 1440 * (i % 4), 3000 + 360 * (i / 4), 1335, 285},
                 F::kDefault, A::kRight, "", i));
  c.push_back(C(K::kFileBox, "txtMP3FileName", "", {7200, 3840, 4335, 285}, F::kDefault, A::kLeft));
  c.push_back(C(K::kFrame, "fmeImageResolution", "Image Texture Resolution (1024x1024 if not set)",
               {7200, 2880, 4335, 615}, F::kDefaultBold));
  const char* captions[] = {"Low", "Medium", "Maximum"};
  const TwipRect option_places[] = {{240, 240, 1575, 255}, {1680, 240, 975, 255}, {3240, 240, 975, 255}};
  for (int i = 0; i < 3; ++i)
    c.push_back(C(K::kOption, "optImageResolution_" + std::to_string(i), captions[i], option_places[i], F::kDefault,
                 A::kLeft, i == 2 ? kMaximumToolTipAsCreated : kLowerToolTipAsCreated, i));
  c.push_back(C(K::kLink, "lblHTMLLink", std::string("Get free music from ") + kMusicSiteHost, {7200, 4200, 4335, 255},
               F::kArialBoldUnderline, A::kCentre, std::string("Link to ") + kMusicSiteHost));
  c.push_back(C(K::kLink, "lblHelp", "Click here for online help", {7200, 6480, 2655, 255}, F::kArialBoldUnderline,
               A::kCentre, "The Help documentation is on the Quillane Web Site"));
  c.push_back(C(K::kHeader, "Label1_0", "KEY  ", {7200, 4680, 1695, 255}, F::kArialBold, A::kRight));
  c.push_back(C(K::kHeader, "Label1_1", "  ACTION", {8880, 4680, 2655, 255}, F::kArialBold, A::kLeft));
  c.push_back(C(K::kKeyHelp, "Text1_1", kKeyNames, {7200, 4920, 1695, 1335}, F::kArialBold, A::kRight, "", 0));
  c.push_back(C(K::kKeyHelp, "Text1_2", kKeyActions, {8880, 4920, 2655, 1335}, F::kArial, A::kLeft, "", 1));
  c.push_back(C(K::kButton, "cmdClose", "Close", {9960, 6360, 1575, 375}, F::kArialBoldItalic, A::kCentre));
  return c;
}

std::vector<std::string> MakeFocusOrder() {
  // The key help, Close, boxes 0 to 19, the options, the music box, boxes
  // 20 to 39.
  std::vector<std::string> order{"Text1_1", "Text1_2", "cmdClose"};
  for (int i = 0; i < 20; ++i) order.push_back("txtImageFile_" + std::to_string(i));
  for (int i = 0; i < 3; ++i) order.push_back("optImageResolution_" + std::to_string(i));
  order.push_back("txtMP3FileName");
  for (int i = 20; i < 40; ++i) order.push_back("txtImageFile_" + std::to_string(i));
  return order;
}

}  // namespace

const std::vector<ControlLayout>& SettingsControls() {
  static const std::vector<ControlLayout> controls = MakeControls();
  return controls;
}

const std::vector<std::string>& SettingsFocusOrder() {
  static const std::vector<std::string> order = MakeFocusOrder();
  return order;
}

}  // namespace halvorine
