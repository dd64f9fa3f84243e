// The viewer drawing through the real OpenGL layer on the X display: four
// solid pictures on the cylinder, read back from the screen at known angles.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>

#include "platform/linux/desktop/QtApplication.h"
#include "support/Process.h"
#include "support/StoreFixture.h"
#include "support/X11.h"
#include "viewer/Viewer.h"
#include "harness/WindowViewerPlatform.h"

namespace halvorine::test {
namespace {

class GLRender : public StoreFixture {
 protected:
  static void SetUpTestSuite() { platform::EnsureApplication(); }
  static void TearDownTestSuite() { platform::DestroyApplication(); }
  void SetUp() override {
    StoreFixture::SetUp();
    CreateSettingsKey(*store_, kSettingsRoot, kSettingsKeyPath);
    const char* colours[] = {"red", "lime", "blue", "yellow"};
    for (int i = 0; i < 4; ++i) {
      pictures_[i] = pictures_dir_ / ("quarter" + std::to_string(i) + ".bmp");
      std::string command = std::string("convert -size 64x64 xc:") + colours[i] + " BMP3:'" + pictures_[i] + "'";
      ASSERT_EQ(std::system(command.c_str()), 0);
    }
  }

  // Draws one frame at `angle` degrees and reads the screen back.
  Picture DrawAt(Viewer& viewer, float angle) {
    viewer.state().RotationAngle = angle;
    viewer.state().Paused = true;
    viewer.Frame();
    viewer.Frame();  // a second time: the first swap may still be on its way
    x_.Sync();
    return x_.GrabScreen();
  }

  std::string ProgramFolder() const {
    std::string path = ProgramPath();
    return path.substr(0, path.rfind('/'));
  }

  TempDir pictures_dir_;
  std::string pictures_[4];
  X11Display x_;
};

// 'r', 'g', 'b', 'y', 'w' (white) or '?' for the pixel at fractions of the screen.
char ColourAt(const Picture& shot, double fx, double fy) {
  Rgb c = shot.At(static_cast<int>(fx * (shot.width - 1)), static_cast<int>(fy * (shot.height - 1)));
  auto high = [](int v) { return v > 200; };
  auto low = [](int v) { return v < 50; };
  if (high(c.r) && high(c.g) && high(c.b)) return 'w';
  if (high(c.r) && high(c.g) && low(c.b)) return 'y';
  if (high(c.r) && low(c.g) && low(c.b)) return 'r';
  if (low(c.r) && high(c.g) && low(c.b)) return 'g';
  if (low(c.r) && low(c.g) && high(c.b)) return 'b';
  return '?';
}

// Where on the screen (0 left .. 1 right) the cylinder's angle `a` shows
// when the viewer stands at `angle`: the camera is 0.25 from the axis and
// sees 90 degrees across.
double ScreenXOf(double a_degrees, double angle_degrees) {
  double phi = (a_degrees - angle_degrees) * 3.14159265358979 / 180;
  return (std::sin(phi) / (std::cos(phi) - 0.25) + 1) / 2;
}

TEST_F(GLRender, QuartersStandInOrderAndReadTheRightWayRound) {
  WindowViewerPlatform platform(system_, ProgramFolder(), false);
  Viewer viewer(platform);
  for (int i = 0; i < 4; ++i) viewer.state().PanoramaImageTable[0][i] = pictures_[i];
  platform.ShowWindow();
  ASSERT_TRUE(viewer.Initialise());
  ASSERT_EQ(viewer.state().MaterialCount, 4);

  struct Case {
    float angle;
    const char* across;  // the colours at 10%, 30%, 50%, 70%, 90% of the width
  };
  const Case cases[] = {
      {45, "rrrrr"},   // the middle of picture 0 fills the view
      {135, "ggggg"},  // picture 1
      {225, "bbbbb"},
      {315, "yyyyy"},
      {90, "rr?gg"},   // the seam between pictures 0 and 1 in the middle, 0 on the left
      {0, "yy?rr"},    // the last picture joins the first
      {-90, "bb?yy"},
  };
  for (const Case& c : cases) {
    Picture shot = DrawAt(viewer, c.angle);
    std::string seen;
    for (double fx : {0.1, 0.3, 0.5, 0.7, 0.9}) seen += ColourAt(shot, fx, 0.5);
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (c.across[i] != '?') {
        EXPECT_EQ(seen[i], c.across[i]) << "angle " << c.angle << ": " << seen;
      }
    }
    // Top to bottom the cylinder fills the screen: no background shows.
    EXPECT_EQ(ColourAt(shot, 0.1, 0.02), c.across[0]) << "angle " << c.angle;
    EXPECT_EQ(ColourAt(shot, 0.1, 0.98), c.across[0]) << "angle " << c.angle;
  }

  // The seam stands where the geometry puts it: at angle 20 the join of the
  // last and first pictures (angle 0) is left of the middle.
  Picture shot = DrawAt(viewer, 20);
  double seam = ScreenXOf(0, 20);
  EXPECT_NEAR(seam, 0.252, 0.002);
  EXPECT_EQ(ColourAt(shot, seam - 0.02, 0.5), 'y');
  EXPECT_EQ(ColourAt(shot, seam + 0.02, 0.5), 'r');
  shot.Save("/tmp/halvorine-gl-render.png");
}

TEST_F(GLRender, WithoutAMeshTheScreenIsWhite) {
  WindowViewerPlatform platform(system_, pictures_dir_.path().string(), false);  // no Cylinder.x there
  Viewer viewer(platform);
  for (int i = 0; i < 4; ++i) viewer.state().PanoramaImageTable[0][i] = pictures_[i];
  platform.ShowWindow();
  ASSERT_TRUE(viewer.Initialise());
  EXPECT_EQ(viewer.state().MaterialCount, 0);
  Picture shot = DrawAt(viewer, 45);
  for (double fx : {0.0, 0.25, 0.5, 0.75, 1.0})
    for (double fy : {0.0, 0.5, 1.0}) EXPECT_EQ(ColourAt(shot, fx, fy), 'w') << fx << "," << fy;
}

}  // namespace
}  // namespace halvorine::test
