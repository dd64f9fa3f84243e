// A wide photo made into a panorama with halvorine-import and shown by the
// real screen saver: the picture runs on across every seam of the cylinder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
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

class ImportProcess : public StoreFixture {};

TEST_F(ImportProcess, AnImportedStripRunsOnAcrossEverySeam) {
  ASSERT_EQ(RunProgram({"/a"})->exit_code, 0);
  TempDir dir;
  std::string bytes, error;
  ASSERT_TRUE(pictures::EncodeJpeg(ColourWheelStrip(1600, 400), 95, &bytes, &error)) << error;
  std::ofstream(dir / "wheel.jpg", std::ios::binary) << bytes;
  const std::string importer = ProgramPath().substr(0, ProgramPath().rfind('/')) + "/halvorine-import";
  const std::string printed =
      Capture("XDG_DATA_HOME='" + dir.path().string() + "' '" + importer + "' '" + (dir / "wheel.jpg") + "' 1");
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

}  // namespace
}  // namespace halvorine::test
