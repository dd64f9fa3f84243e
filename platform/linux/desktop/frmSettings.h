#pragma once
// The settings dialog: the forty picture paths of the ten panoramas, the
// music file, the texture resolution with the detected sizes, the key help,
// the version and two web links. Every change is written to the settings at
// once: a box when it loses the focus, the resolution when it is chosen.
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "settings_dialog/SettingsRules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace halvorine {

class frmSettings final : public QWidget {
 public:
  frmSettings();

  // Event handlers, named after their control and event.
  void txtImageFile_DblClick(std::int16_t index);
  void txtImageFile_LostFocus(std::int16_t index);
  void txtMP3FileName_DblClick();
  void txtMP3FileName_LostFocus();
  void optImageResolution_Click(std::int16_t index);
  void cmdClose_Click();
  void lblHTMLLink_Click();
  void lblHelp_Click();

  // The file-open dialog and the refusal message, replaceable for tests.
  // The chooser gives the chosen path, or nothing when cancelled.
  std::function<std::optional<std::string>(const PickerTexts&)> choose_file;
  std::function<void(const std::string& text, const std::string& title)> show_refusal;
  // What went wrong with the settings store, shown once after the dialog
  // appears (standard error has it too): where a user looks.
  std::function<void(const std::string& text)> show_store_problems;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void Form_Load();
  // The shared double-click rule of the picture and music boxes.
  void ChooseFileFor(QLineEdit* box, Picker picker);
  void UpdateOptionTabStop();
  QRect Twips(int left, int top, int width, int height) const;

  double pixels_per_twip_;
  std::array<QLineEdit*, 40> txtImageFile_{};
  QLineEdit* txtMP3FileName_ = nullptr;
  std::array<QRadioButton*, 3> optImageResolution_{};
  std::array<QTextEdit*, 2> Text1_{};
  QLabel* lblVersionNumber_ = nullptr;
  QPushButton* cmdClose_ = nullptr;
};

}  // namespace halvorine
