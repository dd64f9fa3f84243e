#include "platform/linux/desktop/frmSettings.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <utility>

#include "ProductInfo.h"
#include "platform/Registry.h"
#include "settings/SettingsSchema.h"
#include "platform/linux/desktop/StoredText.h"
#include "settings_dialog/modHTMLLink.h"

namespace halvorine {
namespace {

const QColor kFormColour(224, 224, 224);

QFont DefaultFont(bool bold = false) {
  QFont font("Liberation Sans");  // metrics of Arial, in place of MS Sans Serif
  font.setPointSizeF(8.25);
  font.setBold(bold);
  return font;
}

QFont ArialFont(bool bold, bool italic = false, bool underline = false) {
  QFont font("Liberation Sans");  // Arial's metrics
  font.setPointSizeF(9.75);
  font.setBold(bold);
  font.setItalic(italic);
  font.setUnderline(underline);
  return font;
}

// A text box that reports its double-clicks and focus losses. A focus lost
// because the whole window was deactivated (a file dialog opening) is not a
// loss within the dialog.
class FileBox final : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> on_double_click, on_lost_focus;

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override {
    if (on_double_click) on_double_click();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason && on_lost_focus)
      on_lost_focus();
  }
};

// A label that acts as a web link: it reacts to the mouse and takes no focus.
class LinkLabel final : public QLabel {
 public:
  LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(ArialFont(true, false, true));
    setStyleSheet("color: rgb(0, 0, 255); background: transparent;");
    setAlignment(Qt::AlignCenter);
  }
  std::function<void()> on_click;

 protected:
  // A double-click is one click, then the double-click: the release that
  // ends the double-click is not a second click.
  void mouseDoubleClickEvent(QMouseEvent*) override { ends_double_click_ = true; }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (std::exchange(ends_double_click_, false)) return;
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && on_click) on_click();
  }

 private:
  bool ends_double_click_ = false;
};

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect where, const QFont& font,
                  Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(where);
  label->setFont(font);
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

const char* const kKeyNames = "Right Arrow \nLeft Arrow \nDown Arrow \nUp Arrow \nP \n";
const char* const kKeyActions =
    " Rotate/Accelerate Right\n Rotate/Accelerate Left\n Next Panorama\n Previous Panorama\n Pause/Continue\n";

}  // namespace

frmSettings::frmSettings() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // 15 twips to the pixel at 96 dots per inch; more pixels on a denser screen.
  pixels_per_twip_ = (screen ? screen->logicalDotsPerInch() : 96.0) / 1440.0;
  setObjectName("frmSettings");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Halvorine Settings");
  setWindowIcon(QIcon(":/halvorine/icon16.png"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(Twips(0, 0, 11730, 6975).size());
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kFormColour);
  setPalette(palette);
  setFont(DefaultFont());

  choose_file = [this](const PickerTexts& texts) -> std::optional<std::string> {
    QFileDialog dialog(this, QString::fromStdString(texts.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    // One filter entry, preselected, written in Qt's own notation.
    QString filter = QString::fromStdString(texts.filter_name.substr(0, texts.filter_name.find(" (")) + " (" +
                                            texts.patterns + ")");
    dialog.setNameFilter(filter);
    dialog.selectNameFilter(filter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  };
  show_refusal = [this](const std::string& text, const std::string& title) {
    QMessageBox::critical(this, QString::fromStdString(title), QString::fromStdString(text));
  };
  show_store_problems = [this](const std::string& text) {
    QMessageBox::warning(this, "Halvorine", QString::fromStdString(text));
  };

  CreateControls();
  Form_Load();
  if (screen) move(screen->geometry().center() - rect().center());
  Text1_[0]->setFocus();
  // Once the dialog is up: the store's problems, if it had any.
  QMetaObject::invokeMethod(
      this,
      [this] {
        std::string problems;
        for (const std::string& problem : platform::UserRegistry().Problems())
          problems += (problems.empty() ? "" : "\n\n") + problem;
        if (!problems.empty() && show_store_problems) show_store_problems(problems);
      },
      Qt::QueuedConnection);
}

QRect frmSettings::Twips(int left, int top, int width, int height) const {
  auto px = [&](int twips) { return static_cast<int>(twips * pixels_per_twip_ + 0.5); };
  return QRect(px(left), px(top), px(width), px(height));
}

void frmSettings::CreateControls() {
  auto* banner = new QLabel(this);
  banner->setObjectName("Image1");
  banner->setGeometry(Twips(120, 120, 7110, 1890));
  banner->setPixmap(QPixmap(":/halvorine/Banner.jpg"));
  auto* picture = new QLabel(this);
  picture->setObjectName("Image2");
  picture->setGeometry(Twips(7800, 360, 3255, 2250));
  picture->setPixmap(QPixmap(":/halvorine/Picture.jpg"));

  lblVersionNumber_ = MakeLabel(this, "lblVersionNumber", "Version ", Twips(4680, 2040, 2295, 255), DefaultFont(),
                                Qt::AlignRight);
  lblVersionNumber_->setStyleSheet("color: rgb(128, 128, 128);");
  MakeLabel(this, "lblPanorama_10", "Double click on a box to change the file.", Twips(1320, 2280, 5655, 255),
            DefaultFont(), Qt::AlignHCenter);
  MakeLabel(this, "lblPanorama_11", "Each image should be a square shape for best results.",
            Twips(1320, 2520, 5655, 255), DefaultFont(), Qt::AlignHCenter);
  for (int k = 0; k < 4; ++k)
    MakeLabel(this, ("lblPanorama_" + std::to_string(6 + k)).c_str(), QString("Image %1").arg(k + 1),
              Twips(1320 + 1440 * k, 2760, 1335, 255), DefaultFont(true), Qt::AlignHCenter);
  for (int r = 0; r < 10; ++r) {
    // Rows 1 to 5 are labels 0 to 4; rows 6 to 10 are labels 17 down to 13.
    int index = r < 5 ? r : 17 - (r - 5);
    MakeLabel(this, ("lblPanorama_" + std::to_string(index)).c_str(), QString("Panorama %1").arg(r + 1),
              Twips(120, 3060 + 360 * r, r == 9 ? 1215 : 1095, 255), DefaultFont(true), Qt::AlignLeft);
  }
  MakeLabel(this, "lblPanorama_12", "Each image is placed on each quarter of the rotating cylinder (panorama).",
            Twips(1320, 6600, 5655, 255), DefaultFont(), Qt::AlignHCenter);
  MakeLabel(this, "lblPanorama_5", "MP3 Music", Twips(7200, 3600, 975, 255), DefaultFont(true), Qt::AlignRight);

  // Flat boxes: a plain one-pixel outline instead of a sunken edge.
  const QString flat_box = "QLineEdit { border: 1px solid rgb(0, 0, 0); background: white; padding: 0 1px; }";
  for (int i = 0; i < 40; ++i) {
    auto* box = new FileBox(this);
    box->setObjectName(QString("txtImageFile_%1").arg(i));
    box->setGeometry(Twips(1320 + 1440 * (i % 4), 3000 + 360 * (i / 4), 1335, 285));
    box->setAlignment(Qt::AlignRight);
    box->setStyleSheet(flat_box);
    auto index = static_cast<std::int16_t>(i);
    box->on_double_click = [this, index] { txtImageFile_DblClick(index); };
    box->on_lost_focus = [this, index] { txtImageFile_LostFocus(index); };
    txtImageFile_[static_cast<std::size_t>(i)] = box;
  }
  auto* music = new FileBox(this);
  music->setObjectName("txtMP3FileName");
  music->setGeometry(Twips(7200, 3840, 4335, 285));
  music->setAlignment(Qt::AlignLeft);
  music->setStyleSheet(flat_box);
  music->on_double_click = [this] { txtMP3FileName_DblClick(); };
  music->on_lost_focus = [this] { txtMP3FileName_LostFocus(); };
  txtMP3FileName_ = music;

  auto* frame = new QGroupBox("Image Texture Resolution (1024x1024 if not set)", this);
  frame->setObjectName("fmeImageResolution");
  frame->setGeometry(Twips(7200, 2880, 4335, 615));
  frame->setFlat(true);
  frame->setFont(DefaultFont(true));
  frame->setStyleSheet(
      "QGroupBox { background: white; border: 1px solid rgb(0, 0, 0); margin: 0; padding: 0; }"
      "QGroupBox::title { subcontrol-origin: padding; subcontrol-position: top left; left: 4px; top: 1px; }");
  const char* captions[] = {"Low", "Medium", "Maximum"};
  const QRect option_places[] = {Twips(240, 240, 1575, 255), Twips(1680, 240, 975, 255), Twips(3240, 240, 975, 255)};
  for (int i = 0; i < 3; ++i) {
    auto* option = new QRadioButton(captions[i], frame);
    option->setObjectName(QString("optImageResolution_%1").arg(i));
    option->setGeometry(option_places[i]);
    option->setFont(DefaultFont());
    option->setStyleSheet("QRadioButton { background: white; spacing: 3px; }"
                          "QRadioButton::indicator { width: 11px; height: 11px; }");
    option->setToolTip(i == 2 ? kMaximumToolTipAsCreated : kLowerToolTipAsCreated);
    auto index = static_cast<std::int16_t>(i);
    // Chosen by the user (mouse or keys) or by the load step: written either way.
    connect(option, &QRadioButton::toggled, this, [this, index](bool checked) {
      UpdateOptionTabStop();
      if (checked) optImageResolution_Click(index);
    });
    optImageResolution_[static_cast<std::size_t>(i)] = option;
  }

  auto* music_link = new LinkLabel(QString("Get free music from ") + kMusicSiteHost, this);
  music_link->setObjectName("lblHTMLLink");
  music_link->setGeometry(Twips(7200, 4200, 4335, 255));
  music_link->setToolTip(QString("Link to ") + kMusicSiteHost);
  music_link->on_click = [this] { lblHTMLLink_Click(); };
  auto* help_link = new LinkLabel("Click here for online help", this);
  help_link->setObjectName("lblHelp");
  help_link->setGeometry(Twips(7200, 6480, 2655, 255));
  help_link->setToolTip("The Help documentation is on the Quillane Web Site");
  help_link->on_click = [this] { lblHelp_Click(); };

  const QString header = "color: white; background: rgb(128, 0, 128); border: 1px solid rgb(0, 0, 0);";
  QLabel* key = MakeLabel(this, "Label1_0", "KEY  ", Twips(7200, 4680, 1695, 255), ArialFont(true), Qt::AlignRight);
  key->setStyleSheet(header);
  QLabel* action = MakeLabel(this, "Label1_1", "  ACTION", Twips(8880, 4680, 2655, 255), ArialFont(true), Qt::AlignLeft);
  action->setStyleSheet(header);
  const QRect help_places[] = {Twips(7200, 4920, 1695, 1335), Twips(8880, 4920, 2655, 1335)};
  for (int i = 0; i < 2; ++i) {
    auto* text = new QTextEdit(this);
    text->setObjectName(QString("Text1_%1").arg(i + 1));
    text->setGeometry(help_places[i]);
    text->setReadOnly(true);
    text->setTabChangesFocus(true);
    text->setFocusPolicy(Qt::StrongFocus);
    text->setFont(ArialFont(i == 0));
    text->setStyleSheet("QTextEdit { background: rgb(192, 192, 192); border: 1px solid rgb(0, 0, 0); }");
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->document()->setDocumentMargin(1);
    QTextOption option = text->document()->defaultTextOption();
    option.setAlignment(i == 0 ? Qt::AlignRight : Qt::AlignLeft);
    text->document()->setDefaultTextOption(option);
    text->setPlainText(i == 0 ? kKeyNames : kKeyActions);  // five lines, each ended by a line break
    Text1_[static_cast<std::size_t>(i)] = text;
  }

  cmdClose_ = new QPushButton("Close", this);
  cmdClose_->setObjectName("cmdClose");
  cmdClose_->setGeometry(Twips(9960, 6360, 1575, 375));
  cmdClose_->setFont(ArialFont(true, true));
  cmdClose_->setAutoDefault(false);
  connect(cmdClose_, &QPushButton::clicked, this, [this] { cmdClose_Click(); });

  // The focus order: the key help, Close, boxes 0 to 19, the options, the
  // music box, boxes 20 to 39.
  std::vector<QWidget*> order{Text1_[0], Text1_[1], cmdClose_};
  for (int i = 0; i < 20; ++i) order.push_back(txtImageFile_[static_cast<std::size_t>(i)]);
  for (QRadioButton* option : optImageResolution_) order.push_back(option);
  order.push_back(txtMP3FileName_);
  for (int i = 20; i < 40; ++i) order.push_back(txtImageFile_[static_cast<std::size_t>(i)]);
  for (std::size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
  UpdateOptionTabStop();
}

void frmSettings::Form_Load() {
  lblVersionNumber_->setText(
      QString("Version %1.%2").arg(product::kMajorVersion).arg(product::kMinorVersion));
  for (int i = 0; i < 40; ++i) {
    QLineEdit* box = txtImageFile_[static_cast<std::size_t>(i)];
    box->setText(TextFromBytes(ReadSettingText(ImageFileName(i))));
    box->setCursorPosition(static_cast<int>(box->text().size()));  // the file name in view
  }
  txtMP3FileName_->setText(TextFromBytes(ReadSettingText(kMP3File)));
  txtMP3FileName_->setCursorPosition(static_cast<int>(txtMP3FileName_->text().size()));

  // Selecting the stored option counts as choosing it: it is written back.
  if (std::optional<int> option = ResolutionOptionFor(ReadSettingText(kImageResolution)))
    optImageResolution_[static_cast<std::size_t>(*option)]->setChecked(true);

  // The user's decimal separator, whole: it need not be one byte.
  std::string separator = QLocale::system().decimalPoint().toStdString();
  if (auto tips = ToolTipsFor(ReadSettingText(kMaxImageResolutionWidth), ReadSettingText(kMaxImageResolutionHeight),
                              separator.empty() ? "." : separator)) {
    optImageResolution_[2]->setToolTip(QString::fromStdString(tips->maximum));
    optImageResolution_[1]->setToolTip(QString::fromStdString(tips->medium));
    optImageResolution_[0]->setToolTip(QString::fromStdString(tips->low));
  }
}

void frmSettings::UpdateOptionTabStop() {
  // The option group is one stop of the focus order, as on the desktops the
  // dialog comes from: Tab lands on the selected option (the first when none
  // is), and the arrow keys move within the group.
  std::size_t stop = 0;
  for (std::size_t i = 0; i < optImageResolution_.size(); ++i)
    if (optImageResolution_[i] && optImageResolution_[i]->isChecked()) stop = i;
  for (std::size_t i = 0; i < optImageResolution_.size(); ++i)
    if (optImageResolution_[i]) optImageResolution_[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void frmSettings::ChooseFileFor(QLineEdit* box, Picker picker) {
  PickerTexts texts = TextsFor(picker);
  std::optional<std::string> chosen = choose_file ? choose_file(texts) : std::nullopt;
  if (!chosen || chosen->empty()) return;  // cancelled: nothing changes
  if (!ExtensionAccepted(*chosen, picker)) {
    show_refusal(texts.refusal, "File Type Error");
    return;
  }
  box->setText(TextFromBytes(*chosen));
  box->setCursorPosition(static_cast<int>(box->text().size()));
  // Nothing is written here: the box writes its text when it loses the focus.
}

void frmSettings::txtImageFile_DblClick(std::int16_t index) {
  ChooseFileFor(txtImageFile_[static_cast<std::size_t>(index)], Picker::kPicture);
}

void frmSettings::txtMP3FileName_DblClick() { ChooseFileFor(txtMP3FileName_, Picker::kMusic); }

void frmSettings::txtImageFile_LostFocus(std::int16_t index) {
  WriteSettingText(ImageFileName(index), BytesFromText(txtImageFile_[static_cast<std::size_t>(index)]->text()));
}

void frmSettings::txtMP3FileName_LostFocus() { WriteSettingText(kMP3File, BytesFromText(txtMP3FileName_->text())); }

void frmSettings::optImageResolution_Click(std::int16_t index) { WriteSettingText(kImageResolution, std::to_string(index)); }

void frmSettings::cmdClose_Click() { close(); }

void frmSettings::lblHTMLLink_Click() { OpenWebAddress(kMusicSiteAddress); }

void frmSettings::lblHelp_Click() { OpenWebAddress(kHelpAddress); }

void frmSettings::closeEvent(QCloseEvent* event) {
  // Closing from the title bar leaves the focus where it was: the box that
  // has it is written first, as pressing Close would have done.
  QWidget* focused = focusWidget();
  for (int i = 0; i < 40; ++i)
    if (focused == txtImageFile_[static_cast<std::size_t>(i)]) txtImageFile_LostFocus(static_cast<std::int16_t>(i));
  if (focused == txtMP3FileName_) txtMP3FileName_LostFocus();
  event->accept();
}

}  // namespace halvorine
