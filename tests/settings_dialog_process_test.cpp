// The real settings dialog, Tavrin.scr /C, on the X display: what it shows,
// the file dialog on a double-click, a typed path kept in the store, and a
// link handed to the desktop's browser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/PanoramaPhotos.h"
#include "support/Process.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"
#include "support/X11.h"

namespace halvorine::test {
namespace {

using namespace std::chrono_literals;

class SettingsDialogProcess : public StoreFixture {
 protected:
  std::unique_ptr<Process> Start(const std::vector<std::string>& environment = {}) {
    auto program = std::make_unique<Process>(std::vector<std::string>{ProgramPath(), "/C"}, environment);
    WaitFor([&] { return x_.FindWindows("Halvorine Settings").size() == 1; }, 15s);
    auto windows = x_.FindWindows("Halvorine Settings");
    EXPECT_EQ(windows.size(), 1u);
    window_ = windows.empty() ? 0 : windows[0];
    x_.WindowPosition(window_, &left_, &top_);
    std::this_thread::sleep_for(300ms);
    return program;
  }
  // Twips of the layout to a point on the screen (15 twips to the pixel).
  std::string At(int x_twips, int y_twips) {
    return std::to_string(left_ + x_twips / 15) + " " + std::to_string(top_ + y_twips / 15);
  }
  void Xdotool(const std::string& arguments) { Capture("xdotool " + arguments); }

  X11Display x_;
  unsigned long window_ = 0;
  int left_ = 0, top_ = 0;
};

TEST_F(SettingsDialogProcess, ShowsTheLayout) {
  auto program = Start();
  int w = 0, h = 0;
  ASSERT_TRUE(x_.WindowSize(window_, &w, &h));
  EXPECT_EQ(w, 782);
  EXPECT_EQ(h, 465);
  Picture shot = x_.Grab(window_);
  shot.Save("/tmp/halvorine-settings.png");
  auto expect_colour = [&](int x, int y, Rgb want, const char* what) {
    Rgb c = shot.At(x, y);
    EXPECT_TRUE(std::abs(c.r - want.r) < 8 && std::abs(c.g - want.g) < 8 && std::abs(c.b - want.b) < 8)
        << what << " at " << x << "," << y << ": " << c.r << "," << c.g << "," << c.b;
  };
  expect_colour(775, 240, {224, 224, 224}, "the form's grey");
  expect_colour(7200 / 15 + 3, 4680 / 15 + 3, {128, 0, 128}, "the KEY header's purple");
  expect_colour(8880 / 15 + 150, 4680 / 15 + 3, {128, 0, 128}, "the ACTION header's purple");
  expect_colour(7200 / 15 + 5, 4920 / 15 + 80, {192, 192, 192}, "the key help's grey");
  expect_colour(1320 / 15 + 5, 3000 / 15 + 15, {255, 255, 255}, "an empty picture box");
  // The banner, drawn unscaled from its top-left corner.
  QImage banner(QString::fromStdString(std::string(HALVORINE_SOURCE_DIR) + "/data/Banner.jpg"));
  for (auto [x, y] : {std::pair{5, 5}, {200, 60}, {470, 120}}) {
    QRgb want = banner.pixel(x, y);
    expect_colour(8 + x, 8 + y, {qRed(want), qGreen(want), qBlue(want)}, "the banner");
  }
  x_.CloseWindow(window_);
  auto ended = program->Wait(10s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->exit_code, 0);
}

TEST_F(SettingsDialogProcess, DoubleClickOpensTheFileDialogAndTypedPathsAreKept) {
  auto program = Start();
  Xdotool("mousemove " + At(1320 + 600, 3000 + 140) + " click --repeat 2 --delay 80 1");
  ASSERT_TRUE(WaitFor([&] { return x_.FindWindows("Open JPG or BMP File...").size() == 1; }, 10s))
      << "no file dialog";
  Xdotool("windowfocus --sync " + std::to_string(x_.FindWindows("Open JPG or BMP File...")[0]) + " key Escape");
  ASSERT_TRUE(WaitFor([&] { return x_.FindWindows("Open JPG or BMP File...").empty(); }, 10s));
  EXPECT_TRUE(program->Running());

  // Type a path into box 3 (row 0, column 3), leave it with Tab, press Close.
  Xdotool("mousemove " + At(1320 + 3 * 1440 + 600, 3000 + 140) + " click 1");
  Xdotool("key --clearmodifiers ctrl+a");
  Xdotool("type --delay 5 '/pictures/typed in.jpg'");
  Xdotool("key Tab");
  Xdotool("mousemove " + At(9960 + 700, 6360 + 180) + " click 1");
  auto ended = program->Wait(10s);
  ASSERT_TRUE(ended) << "Close did not end the program";
  EXPECT_EQ(ended->exit_code, 0);
  Reconnect();  // read back as another instance would
  EXPECT_EQ(TextUpToNul(Raw("ImageFile3")), "/pictures/typed in.jpg");
}

// A panorama row's label: the file dialog, then for a photo that does not
// say how far it goes round the question with its spin box (the guess for
// a 3:2 photo, 98 degrees), answered with 120; for one whose properties say
// it, no question.
TEST_F(SettingsDialogProcess, APhotoThatDoesNotSayItsAngleBringsTheDegreesQuestion) {
  TempDir dir;
  MakePhotosWithAndWithoutAngle(dir.path().string());
  auto program = Start({"XDG_DATA_HOME=" + dir.path().string()});
  auto import = [&](const std::string& photo) {
    Xdotool("mousemove " + At(120 + 400, 3060 + 720 + 120) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitFor([&] { return x_.FindWindows("Open Panorama Picture...").size() == 1; }, 10s)) << "no file dialog";
    Xdotool("windowfocus --sync " + std::to_string(x_.FindWindows("Open Panorama Picture...")[0]) +
            " key --clearmodifiers ctrl+a type --delay 5 '" + photo + "'");
    Xdotool("key Return");
  };
  import(dir / "tower.jpg");
  ASSERT_TRUE(WaitFor([&] { return x_.FindWindows("Panorama Picture").size() == 1; }, 10s)) << "no question";
  Xdotool("windowfocus --sync " + std::to_string(x_.FindWindows("Panorama Picture")[0]) +
          " key --clearmodifiers ctrl+a type --delay 5 '120'");
  Xdotool("key Return");
  EXPECT_TRUE(WaitFor([&] { return x_.FindWindows("Panorama Picture").empty(); }, 10s));
  const std::string tower = dir / "halvorine/panoramas/tower quarter 1.jpg";
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(tower); }, 10s));
  import(dir / "placed.jpg");
  const std::string placed = dir / "halvorine/panoramas/placed quarter 1.jpg";
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(placed); }, 10s));
  EXPECT_TRUE(x_.FindWindows("Panorama Picture").empty()) << "a question for a photo that says its angle";
  Xdotool("mousemove " + At(9960 + 700, 6360 + 180) + " click 1");
  ASSERT_TRUE(program->Wait(10s)) << "Close did not end the program";
  Reconnect();
  EXPECT_EQ(TextUpToNul(Raw("ImageFile8")), placed);
}

TEST_F(SettingsDialogProcess, TabbingKeepsStoredBytesAndLandsOnTheChosenOption) {
  CreateKeyAndWrite(kImageResolution, "2");
  WriteSettingText(*store_, "ImageFile19", "/pictures/caf\xe9.jpg");  // made on a Latin-1 system
  auto program = Start();
  // Into box 19 (row 4, column 3), Tab on into the options, Space there.
  Xdotool("mousemove " + At(1320 + 3 * 1440 + 600, 3000 + 4 * 360 + 140) + " click 1");
  Xdotool("key --delay 100 Tab space");
  std::this_thread::sleep_for(300ms);
  x_.CloseWindow(window_);
  ASSERT_TRUE(program->Wait(10s));
  Reconnect();
  EXPECT_EQ(TextUpToNul(Raw("ImageFile19")), "/pictures/caf\xe9.jpg");
  EXPECT_EQ(TextUpToNul(Raw(kImageResolution)), "2") << "Tab landed on another option than the chosen one";
}

TEST_F(SettingsDialogProcess, AStoreThatIsNotOursIsKeptAsideAndSaidSo) {
  store_.reset();
  std::filesystem::create_directories(dir_.path() / "halvorine");
  ASSERT_EQ(std::system(("sqlite3 '" + DatabasePath() + "' 'CREATE TABLE registry_values(x)'").c_str()), 0);
  auto program = Start();
  ASSERT_TRUE(WaitFor([&] { return x_.FindWindows("Halvorine").size() == 1; }, 10s)) << "no message box";
  unsigned long box = x_.FindWindows("Halvorine")[0];
  Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  ASSERT_TRUE(WaitFor([&] { return x_.FindWindows("Halvorine").empty(); }, 10s));
  EXPECT_TRUE(program->Running()) << "the dialog stays";
  x_.CloseWindow(window_);
  ASSERT_TRUE(program->Wait(10s));
  bool kept = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "halvorine"))
    kept = kept || entry.path().filename().string().find(".damaged-") != std::string::npos;
  EXPECT_TRUE(kept);
}

TEST_F(SettingsDialogProcess, TheHelpLinkReachesTheBrowserOncePerClick) {
  TempDir dir;
  std::string browser = dir / "browser.sh", received = dir / "received";
  std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << received << "'\n";
  ::chmod(browser.c_str(), 0755);
  ::setenv("BROWSER", browser.c_str(), 1);
  auto program = Start();
  ::unsetenv("BROWSER");
  auto opened = [&] { return Capture("cat '" + received + "' 2>/dev/null"); };
  const std::string page = "http://www.orrindale.com/MirelloHelp.htm\n";
  // A double-click opens the page once, as a click does.
  Xdotool("mousemove " + At(7200 + 1300, 6480 + 120) + " click --repeat 2 --delay 80 1");
  ASSERT_TRUE(WaitFor([&] { return !opened().empty(); }, 10s)) << "the browser was not started";
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(opened(), page);
  Xdotool("click 1");
  ASSERT_TRUE(WaitFor([&] { return opened() == page + page; }, 10s)) << opened();
  EXPECT_TRUE(program->Running()) << "the dialog stays open";
  x_.CloseWindow(window_);
  program->Wait(10s);
}

}  // namespace
}  // namespace halvorine::test
