#pragma once
// The settings dialog in Qt widgets, made from the dialog's layout; its
// handlers are the form's (SettingsForm).
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "settings_dialog/SettingsForm.h"
#include "settings_dialog/SettingsLayout.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace halvorine {

class frmSettings final : public QWidget, private SettingsFormControls {
 public:
  explicit frmSettings(platform::Platform& platform);

  // The file-open dialog and the refusal message, replaceable for tests.
  // The chooser gives the chosen path, or nothing when cancelled.
  std::function<std::optional<std::string>(const PickerTexts&)> choose_file;
  std::function<void(const std::string& text, const std::string& title)> show_refusal;
  // The degrees question: the answer, or nothing when cancelled.
  std::function<std::optional<int>(const std::string& question, const std::string& title, int guess)> ask_degrees;
  // What went wrong with the settings store, shown once after the dialog
  // appears (standard error has it too): where a user looks.
  std::function<void(const std::string& text)> show_opening_problems;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // SettingsFormControls
  std::string BoxText(int box) override;
  void SetBoxText(int box, const std::string& bytes) override;
  void CheckOption(int option) override;
  void SetOptionToolTip(int option, const std::string& text) override;
  void SetVersionText(const std::string& text) override;
  ProgramVersion Version() override;
  std::string DecimalSeparator() override;
  std::optional<std::string> ChooseFile(const PickerTexts& texts) override;
  void ShowRefusal(const std::string& text, const std::string& title) override;
  std::optional<int> AskDegrees(const std::string& question, const std::string& title, int guess) override;
  void CloseForm() override;

  void CreateControls();
  QWidget* CreateControl(const ControlLayout& layout, QWidget* frame);
  void UpdateOptionTabStop();
  QRect Twips(const TwipRect& place) const;

  SettingsForm form_;
  double pixels_per_twip_;
  std::array<QLineEdit*, 41> boxes_{};  // the forty picture boxes, then the music box
  std::array<QRadioButton*, 3> optImageResolution_{};
  QLabel* lblVersionNumber_ = nullptr;
  std::map<std::string, QWidget*> by_name_;
};

}  // namespace halvorine
