// Wide photos made into panoramas: the cutting and re-projection checked
// against numbers (lines that must land on quarter edges, the middle row,
// the rows the elevation rule gives), the import's files and settings, and
// the halvorine-import command.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "platform/Files.h"
#include "pictures/JpegEncoder.h"
#include "pictures/PanoramaQuarters.h"
#include "settings/SettingsSchema.h"
#include "settings_dialog/PanoramaImport.h"
#include "startup/ImportCommand.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"

namespace halvorine::test {
namespace {

using pictures::Image;

struct Colour {
  std::uint8_t r, g, b;
};
constexpr Colour kGrey{128, 128, 128}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

Image Filled(int width, int height, Colour c) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = c.r, image.rgba[i + 1] = c.g, image.rgba[i + 2] = c.b, image.rgba[i + 3] = 255;
  }
  return image;
}
void Paint(Image& image, int x, int y, Colour c) {
  std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
  p[0] = c.r, p[1] = c.g, p[2] = c.b;
}
void Row(Image& image, int y, Colour c) {
  for (int x = 0; x < image.width; ++x) Paint(image, x, y, c);
}
void Column(Image& image, int x, Colour c) {
  for (int y = 0; y < image.height; ++y) Paint(image, x, y, c);
}
bool Near(const Image& image, int x, int y, Colour c, int tolerance = 60) {
  const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
  return std::abs(p[0] - c.r) < tolerance && std::abs(p[1] - c.g) < tolerance && std::abs(p[2] - c.b) < tolerance;
}
// The rows of column x nearest in colour to c.
int RowOf(const Image& image, int x, Colour c) {
  int best = -1, best_distance = 1 << 30;
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    int d = std::abs(p[0] - c.r) + std::abs(p[1] - c.g) + std::abs(p[2] - c.b);
    if (d < best_distance) best = y, best_distance = d;
  }
  return best;
}

// A strip with a red line at every 90 degrees (the first four columns of
// each quarter: wide enough to keep its colour in a JPEG) and a blue
// horizon in its middle.
Image Strip(int width, int height) {
  Image strip = Filled(width, height, kGrey);
  for (int k = 0; k < 4; ++k)
    for (int x = 0; x < 4; ++x) Column(strip, k * width / 4 + x, kRed);
  Row(strip, height / 2, kBlue);
  return strip;
}

TEST(WidePhotoKinds, FollowTheRatio) {
  const struct {
    int width, height;
    pictures::WidePhoto kind;
  } cases[] = {
      {1000, 600, pictures::WidePhoto::kTooNarrow},    {1910, 1000, pictures::WidePhoto::kTooNarrow},
      {1970, 1000, pictures::WidePhoto::kSphere},      {2000, 1000, pictures::WidePhoto::kSphere},
      {2040, 1000, pictures::WidePhoto::kSphere},      {2100, 1000, pictures::WidePhoto::kTallerThanWall},
      {3999, 1000, pictures::WidePhoto::kTallerThanWall}, {4000, 1000, pictures::WidePhoto::kWall},
      {9000, 1000, pictures::WidePhoto::kWall},        {0, 0, pictures::WidePhoto::kTooNarrow},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pictures::KindOfWidePhoto(c.width, c.height), c.kind) << c.width << " x " << c.height;
  EXPECT_EQ(pictures::QuarterSide(8000, 2000), 2000);
  EXPECT_EQ(pictures::QuarterSide(30000, 5000), 4096) << "at most 4096";
}

TEST(WidePhotoCutting, LinesLandOnQuarterEdgesAndTheHorizonOnTheMiddleRow) {
  const struct {
    const char* what;
    int width, height;
  } cases[] = {{"4:1", 800, 200}, {"wider than 4:1 (padded)", 1000, 160}, {"3:1 (the middle band)", 600, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto quarters = pictures::CutIntoQuarters(Strip(c.width, c.height));
    const int side = c.width / 4;
    for (const Image& q : quarters) {
      ASSERT_EQ(q.width, side);
      ASSERT_EQ(q.height, side);
      // The line of this quarter's first heading along its left edge, none inside.
      EXPECT_TRUE(Near(q, 0, side / 4, kRed));
      EXPECT_FALSE(Near(q, side / 2, side / 4, kRed));
      EXPECT_FALSE(Near(q, side - 1, side / 4, kRed));
      // The horizon on the middle row.
      EXPECT_NEAR(RowOf(q, side / 3, kBlue), side / 2, 1);
    }
  }
}

TEST(WidePhotoCutting, PaddingContinuesTheSkyAndTheGround) {
  Image strip = Filled(1000, 160, kGrey);
  Row(strip, 0, kBlue);     // the sky's top row
  Row(strip, 159, kGreen);  // the ground's bottom row
  const auto quarters = pictures::CutIntoQuarters(strip);
  const Image& q = quarters[2];
  ASSERT_EQ(q.width, 250);
  EXPECT_TRUE(Near(q, 125, 0, kBlue, 4)) << "above: the top row's colour";
  EXPECT_TRUE(Near(q, 125, 249, kGreen, 4)) << "below: the bottom row's colour";
  EXPECT_TRUE(Near(q, 125, 125, kGrey, 4));
}

TEST(WidePhotoCutting, APhotoSphereIsProjectedWithStraightHorizonsAndTheElevationRule) {
  // 800 x 400: row y is elevation 90 - 180 (y + 0.5) / 400 degrees.
  const int width = 800, height = 400;
  Image sphere = Filled(width, height, kGrey);
  auto row_at = [&](double degrees) { return static_cast<int>(std::lround((0.5 - degrees / 180) * height - 0.5)); };
  Row(sphere, row_at(0), kBlue);
  Row(sphere, row_at(20), kGreen);
  Row(sphere, row_at(-30), kRed);
  for (int k = 0; k < 4; ++k) Column(sphere, k * width / 4, Colour{255, 255, 0});
  const auto quarters = pictures::CutIntoQuarters(sphere);
  const int side = 200;
  // Where elevation e lands on the wall: h - pi/4 = tan e, h = (pi/2)(1 - v).
  auto wall_row = [&](double degrees) {
    const double v = 1 - (std::tan(degrees * std::numbers::pi / 180) + std::numbers::pi / 4) / (std::numbers::pi / 2);
    return v * side - 0.5;
  };
  for (const Image& q : quarters) {
    ASSERT_EQ(q.width, side);
    for (int x : {20, 100, 180}) {  // straight: the same row in every column
      EXPECT_NEAR(RowOf(q, x, kBlue), wall_row(0), 1.5) << x;
      EXPECT_NEAR(RowOf(q, x, kGreen), wall_row(20), 1.5) << x;
      EXPECT_NEAR(RowOf(q, x, kRed), wall_row(-30), 1.5) << x;
    }
    // The meridians at every 90 degrees on the quarters' first column.
    EXPECT_TRUE(Near(q, 0, 30, Colour{255, 255, 0}, 100));
    EXPECT_FALSE(Near(q, side / 2, 30, Colour{255, 255, 0}, 100));
  }
  // The seam: the fourth's last column and the first's first are neighbours on the photo.
  EXPECT_LT(std::abs(quarters[3].rgba[(30 * side + side - 1) * 4 + 2] - quarters[0].rgba[(30 * side + 1) * 4 + 2]), 40);
}

// The JPEG with an EXIF block saying how to turn it upright.
std::string WithOrientation(const std::string& jpeg, int orientation) {
  std::string tiff = std::string("MM\0\x2A\0\0\0\x08", 8) + std::string("\0\x01", 2) +  // one entry
                     std::string("\x01\x12\0\x03\0\0\0\x01", 8) + static_cast<char>(0) + static_cast<char>(orientation) +
                     std::string(2, '\0') + std::string(4, '\0');
  std::string payload = std::string("Exif\0\0", 6) + tiff;
  auto length = static_cast<int>(payload.size() + 2);
  return jpeg.substr(0, 2) + std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 255) +
         payload + jpeg.substr(2);
}

class PanoramaImport : public StoreFixture {
 protected:
  std::string SaveJpeg(const Image& image, const std::string& name, int orientation = 1) {
    std::string bytes, error;
    EXPECT_TRUE(pictures::EncodeJpeg(image, 95, &bytes, &error)) << error;
    if (orientation != 1) bytes = WithOrientation(bytes, orientation);
    std::ofstream(photos_ / name, std::ios::binary) << bytes;
    return photos_ / name;
  }
  TempDir photos_, panoramas_;
};

TEST_F(PanoramaImport, SavesFourQuartersAndPointsThePanoramasSettingsAtThem) {
  CreateSettingsKey(*store_, kSettingsRoot, kSettingsKeyPath);
  const std::string photo = SaveJpeg(Strip(1600, 400), "lake.jpg");
  ImportedPanorama first = ImportWidePhoto(*store_, system_.Files(), photo, 2, panoramas_.path().string());
  ASSERT_EQ(first.error, "");
  for (int k = 0; k < 4; ++k) {
    const std::string& path = first.paths[static_cast<std::size_t>(k)];
    EXPECT_EQ(path, panoramas_ / ("lake quarter " + std::to_string(k + 1) + ".jpg"));
    EXPECT_EQ(ReadSettingText(*store_, ImageFileName(8 + k)), path);
    Image saved;
    std::string error;
    ASSERT_TRUE(pictures::DecodePicture(path, 0, 0, &saved, &error)) << error;
    EXPECT_EQ(saved.width, 400);
    EXPECT_EQ(saved.height, 400);
    EXPECT_TRUE(Near(saved, 1, 100, kRed));
  }
  // The same photo again: new names, the first import's files untouched.
  const auto before = std::filesystem::last_write_time(first.paths[0]);
  ImportedPanorama second = ImportWidePhoto(*store_, system_.Files(), photo, 3, panoramas_.path().string());
  ASSERT_EQ(second.error, "");
  EXPECT_EQ(second.paths[0], panoramas_ / "lake (2) quarter 1.jpg");
  EXPECT_EQ(std::filesystem::last_write_time(first.paths[0]), before);
  EXPECT_EQ(ReadSettingText(*store_, ImageFileName(8)), first.paths[0]);
  EXPECT_EQ(ReadSettingText(*store_, ImageFileName(12)), second.paths[0]);
}

TEST_F(PanoramaImport, APhotoTurnedByItsExifIsCutUpright) {
  CreateSettingsKey(*store_, kSettingsRoot, kSettingsKeyPath);
  // Stored on its side (a tall picture); the tag says turn it clockwise.
  const Image upright = Strip(800, 200);
  Image stored = Filled(200, 800, kGrey);
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 200; ++x) {
      // Turned clockwise, stored (x, y) is upright (799 - y, x).
      const std::uint8_t* p = &upright.rgba[(static_cast<std::size_t>(x) * 800 + (799 - y)) * 4];
      Paint(stored, x, y, Colour{p[0], p[1], p[2]});
    }
  ImportedPanorama imported = ImportWidePhoto(*store_, system_.Files(), SaveJpeg(stored, "turned.jpg", 6), 0, panoramas_.path().string());
  ASSERT_EQ(imported.error, "");
  Image q;
  std::string error;
  ASSERT_TRUE(pictures::DecodePicture(imported.paths[1], 0, 0, &q, &error)) << error;
  EXPECT_EQ(q.width, 200);
  EXPECT_TRUE(Near(q, 1, 50, kRed));
  EXPECT_NEAR(RowOf(q, 70, kBlue), 100, 2);
}

TEST_F(PanoramaImport, APhotoThatIsNotWideOrNotAPictureChangesNothing) {
  CreateSettingsKey(*store_, kSettingsRoot, kSettingsKeyPath);
  WriteSettingText(*store_, ImageFileName(0), "/mine.jpg");
  std::ofstream(photos_ / "not.jpg") << "not a picture";
  const struct {
    std::string photo;
    const char* says;
  } cases[] = {{SaveJpeg(Filled(300, 200, kGrey), "narrow.jpg"), "at least twice as wide"},
               {photos_ / "not.jpg", "cannot be read"},
               {photos_ / "missing.jpg", "cannot be read"}};
  for (const auto& c : cases) {
    ImportedPanorama imported = ImportWidePhoto(*store_, system_.Files(), c.photo, 0, panoramas_.path().string());
    EXPECT_NE(imported.error.find(c.says), std::string::npos) << imported.error;
    EXPECT_EQ(ReadSettingText(*store_, ImageFileName(0)), "/mine.jpg");
  }
  EXPECT_FALSE(std::filesystem::exists(panoramas_ / "narrow quarter 1.jpg"));
}

TEST_F(PanoramaImport, TheCommandPrintsThePathsOrSaysWhatIsWrong) {
  const std::string photo = SaveJpeg(Strip(800, 200), "bay.jpg");
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* says;
  } refused[] = {{{}, 2, "usage"},
                 {{photo}, 2, "usage"},
                 {{photo, "11"}, 2, "1 to 10"},
                 {{photo, "0"}, 2, "1 to 10"},
                 {{photo, "2x"}, 2, "1 to 10"},
                 {{photos_ / "missing.jpg", "2"}, 1, "cannot be read"}};
  for (const auto& c : refused) {
    std::ostringstream out, err;
    EXPECT_EQ(RunImportCommand(*store_, system_.Files(), c.arguments, "/opt/halvorine", panoramas_.path().string(), out, err), c.status);
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
  }
  // On a first run the defaults come first; then panorama 1 is the photo.
  std::ostringstream out, err;
  ASSERT_EQ(RunImportCommand(*store_, system_.Files(), {photo, "1"}, "/opt/halvorine", panoramas_.path().string(), out, err), 0) << err.str();
  EXPECT_EQ(out.str(), panoramas_ / "bay quarter 1.jpg\n" + panoramas_ / "bay quarter 2.jpg\n" +
                           panoramas_ / "bay quarter 3.jpg\n" + panoramas_ / "bay quarter 4.jpg\n");
  EXPECT_EQ(ReadSettingText(*store_, kDefaultSet), "Yes");
  EXPECT_EQ(ReadSettingText(*store_, ImageFileName(0)), panoramas_ / "bay quarter 1.jpg");
  EXPECT_EQ(ReadSettingText(*store_, ImageFileName(4)), "/opt/halvorine" + std::string(1, platform::kPathSeparator) + "Tavrin Belwick1.jpg");
}

}  // namespace
}  // namespace halvorine::test
