// A wide photo made into a panorama with halvorine-import and shown by the
// real screen saver: the picture runs on across every seam of the cylinder;
// a photo of half the way round shows for half the turn, the quiet fill for
// the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "pictures/JpegEncoder.h"
#include "support/Process.h"
#include "support/StoreFixture.h"
#include "support/Viewing.h"
#include "support/X11.h"

namespace halvorine::test {
namespace {

using namespace std::chrono_literals;

// A 4:1 strip whose colour goes once round the colour wheel from left to
// right: it meets itself at the ends, so a correct panorama has no seam.
pictures::Image ColourWheelStrip(int width, int height) {
  pictures::Image strip;
  strip.width = width;
  strip.height = height;
  strip.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (int x = 0; x < width; ++x) {
    const double hue = 6.0 * x / width;
    auto channel = [&](double offset) {
      double d = std::fmod(hue + offset, 6.0);
      double v = d < 1 ? d : d < 3 ? 1 : d < 4 ? 4 - d : 0;
      return static_cast<std::uint8_t>(40 + 190 * v);
    };
    const std::uint8_t r = channel(1), g = channel(5), b = channel(3);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* p = &strip.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
  }
  return strip;
}

// The colour around (x, y): each channel's median of five neighbours in the
// row. A seam draws a line a pixel or two wide (the texture's edge filtered
// with its other edge, as Direct3D's wrapping does); that is not the
// picture's own colour.
Rgb Around(const Picture& shot, int x, int y) {
  std::array<int, 5> r{}, g{}, b{};
  for (int i = 0; i < 5; ++i) {
    Rgb c = shot.At(x - 2 + i, y);
    r[static_cast<std::size_t>(i)] = c.r, g[static_cast<std::size_t>(i)] = c.g, b[static_cast<std::size_t>(i)] = c.b;
  }
  for (auto* channel : {&r, &g, &b}) std::nth_element(channel->begin(), channel->begin() + 2, channel->end());
  return {r[2], g[2], b[2]};
}

// The largest colour change between points 12 pixels apart along the middle
// rows: small on a smooth picture, large where a seam does not join.
int LargestJump(const Picture& shot) {
  int largest = 0;
  for (int y = shot.height / 2 - 40; y <= shot.height / 2 + 40; y += 20)
    for (int x = 8; x + 8 < shot.width; ++x) {
      Rgb a = Around(shot, x - 6, y), b = Around(shot, x + 6, y);
      largest = std::max(largest, std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b));
    }
  return largest;
}

// `image` saved as a JPEG named `name` in `dir`: its path.
std::string SaveJpeg(const TempDir& dir, const std::string& name, const pictures::Image& image) {
  std::string bytes, error;
  EXPECT_TRUE(pictures::EncodeJpeg(image, 95, &bytes, &error)) << error;
  std::ofstream(dir / name, std::ios::binary) << bytes;
  return dir / name;
}

// What halvorine-import prints (both streams) making `photo` panorama
// `panorama`, with `dir` as the user's data folder.
std::string Import(const TempDir& dir, const std::string& photo, int panorama) {
  const std::string importer = ProgramPath().substr(0, ProgramPath().rfind('/')) + "/halvorine-import";
  return Capture("XDG_DATA_HOME='" + dir.path().string() + "' '" + importer + "' '" + photo + "' " +
                 std::to_string(panorama) + " 2>&1");
}

class ImportProcess : public StoreFixture {};

TEST_F(ImportProcess, AnImportedStripRunsOnAcrossEverySeam) {
  ASSERT_EQ(RunProgram({"/a"})->exit_code, 0);
  TempDir dir;
  const std::string printed = Import(dir, SaveJpeg(dir, "wheel.jpg", ColourWheelStrip(1600, 400)), 1);
  ASSERT_EQ(printed, dir / "halvorine/panoramas/wheel quarter 1.jpg\n" + dir / "halvorine/panoramas/wheel quarter 2.jpg\n" +
                         dir / "halvorine/panoramas/wheel quarter 3.jpg\n" + dir / "halvorine/panoramas/wheel quarter 4.jpg\n");

  X11Display x;
  Capture("xdotool mousemove 200 200");
  Process viewer({ProgramPath(), "/S"});
  const unsigned long window = WaitForViewerCovering(x, x.ScreenWidth(), x.ScreenHeight(), 20s);
  ASSERT_NE(window, 0u);
  std::this_thread::sleep_for(800ms);
  // Turning left as fast as it goes (30 degrees a second): a whole turn
  // passes in twelve seconds, far from the change to the next panorama.
  Capture("xdotool windowfocus --sync " + std::to_string(window) + " key --repeat 60 --delay 15 Left");
  std::vector<int> jumps;
  for (int i = 0; i < 28; ++i) {
    Picture shot = x.GrabScreen();
    jumps.push_back(LargestJump(shot));
    if (jumps.back() > 60) shot.Save("/tmp/halvorine-import-seam.png");
    std::this_thread::sleep_for(450ms);
  }
  ASSERT_TRUE(viewer.Running());
  std::ostringstream all;
  for (int j : jumps) all << j << " ";
  for (int j : jumps) EXPECT_LE(j, 60) << "a seam that does not join; jumps: " << all.str();
  PressKey(window, "Escape");
  auto ended = viewer.Wait(10s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->exit_code, 0);
}

// A photo of half the way round, placed by its own panorama properties (as
// exiftool writes them): over a whole turn of the screen saver, about half
// shows the photo (saturated colours, running on across the cylinder's
// seams), the rest the fill of its mean colour (grey), with no jump
// anywhere: nothing stretched round the whole cylinder.
TEST_F(ImportProcess, AHalfTurnPhotoShowsForHalfTheTurnAndTheFillForTheRest) {
  ASSERT_EQ(RunProgram({"/a"})->exit_code, 0);
  TempDir dir;
  const std::string half = SaveJpeg(dir, "half.jpg", ColourWheelStrip(900, 300));
  Capture("exiftool -q -overwrite_original -XMP-GPano:ProjectionType=cylindrical -XMP-GPano:FullPanoWidthPixels=1800 "
          "-XMP-GPano:FullPanoHeightPixels=300 -XMP-GPano:CroppedAreaImageWidthPixels=900 "
          "-XMP-GPano:CroppedAreaImageHeightPixels=300 -XMP-GPano:CroppedAreaLeftPixels=0 '" + half + "'");
  ASSERT_NE(Import(dir, half, 1).find("180 degrees"), std::string::npos);

  X11Display x;
  Capture("xdotool mousemove 200 200");
  Process viewer({ProgramPath(), "/S"});
  const unsigned long window = WaitForViewerCovering(x, x.ScreenWidth(), x.ScreenHeight(), 20s);
  ASSERT_NE(window, 0u);
  ExpectPanorama(WaitForPanorama(x, 20s));
  Capture("xdotool windowfocus --sync " + std::to_string(window) + " key --repeat 60 --delay 15 Left");
  // What the middle of the screen shows: the photo's saturated colours (1),
  // the grey fill (0), or the fade between them (-1).
  auto seen = [](const Picture& shot) {
    const Rgb c = Around(shot, shot.width / 2, shot.height / 2);
    const int saturation = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
    return saturation > 120 ? 1 : saturation < 40 ? 0 : -1;
  };
  // Sampled until one whole turn has passed: from the first change of what
  // shows to the second change after it.
  std::vector<int> turn;
  int changes = 0, last = -1, largest_jump = 0;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (changes < 3 && std::chrono::steady_clock::now() < deadline) {
    Picture shot = x.GrabScreen();
    const int now = seen(shot);
    if (now >= 0 && last >= 0 && now != last) ++changes;
    if (now >= 0) last = now;
    if (changes >= 1 && now >= 0) turn.push_back(now);
    const int jump = LargestJump(shot);
    if (jump > largest_jump) largest_jump = jump;
    if (jump > 60) shot.Save("/tmp/halvorine-half-turn-jump.png");
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_EQ(changes, 3) << "a whole turn did not pass in a minute";
  const double photo = static_cast<double>(std::count(turn.begin(), turn.end(), 1)) / static_cast<double>(turn.size());
  std::cout << "the photo showed in " << std::lround(photo * 100) << " % of a turn (" << turn.size() << " samples)\n";
  EXPECT_GT(photo, 0.3) << turn.size() << " samples";
  EXPECT_LT(photo, 0.7) << turn.size() << " samples";
  EXPECT_LE(largest_jump, 60);
  ASSERT_TRUE(viewer.Running());
  PressKey(window, "Escape");
  ASSERT_TRUE(viewer.Wait(10s));
}

}  // namespace
}  // namespace halvorine::test
