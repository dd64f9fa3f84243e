#include "pictures/PanoramaQuarters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvorine::pictures {
namespace {

// A photo sphere is 2:1 within 2 % (0.04 of the ratio: one 25th of the height).
constexpr long long kSphereToleranceDivisor = 25;

std::uint8_t* PixelAt(Image& image, int x, int y) {
  return &image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4];
}
const std::uint8_t* PixelAt(const Image& image, int x, int y) {
  return &image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4];
}

Image Blank(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  return image;
}

// The mean colour of one row, opaque.
std::array<std::uint8_t, 4> MeanOfRow(const Image& image, int y) {
  std::array<std::uint64_t, 3> sum{};
  for (int x = 0; x < image.width; ++x)
    for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += PixelAt(image, x, y)[c];
  std::array<std::uint8_t, 4> mean{0, 0, 0, 255};
  for (int c = 0; c < 3; ++c)
    mean[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum[static_cast<std::size_t>(c)] + image.width / 2) / image.width);
  return mean;
}

// A strip: scaled so that its width is four quarters, then cut; each
// quarter keeps the middle band or is padded above and below.
std::array<Image, 4> CutStrip(const Image& photo, int side) {
  const int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(photo.height) * 4 * side / photo.width)));
  const Image strip = Resample(photo, 4 * side, height);
  std::array<std::uint8_t, 4> above{}, below{};
  if (height < side) above = MeanOfRow(strip, 0), below = MeanOfRow(strip, height - 1);
  const int first = height > side ? (height - side) / 2 : 0;  // the band's first row of the strip
  const int offset = height < side ? (side - height) / 2 : 0;  // the strip's first row in the quarter
  std::array<Image, 4> quarters;
  for (int k = 0; k < 4; ++k) {
    Image q = Blank(side, side);
    for (int y = 0; y < side; ++y) {
      const int from = y - offset + first;
      std::uint8_t* to = PixelAt(q, 0, y);
      if (from < 0 || from >= height) {
        const auto& fill = from < 0 ? above : below;
        for (int x = 0; x < side; ++x) std::copy(fill.begin(), fill.end(), to + static_cast<std::size_t>(x) * 4);
      } else {
        const std::uint8_t* row = PixelAt(strip, k * side, from);
        std::copy(row, row + static_cast<std::size_t>(side) * 4, to);
      }
    }
    quarters[static_cast<std::size_t>(k)] = std::move(q);
  }
  return quarters;
}

// The four pixels (x0 or x1, y0 or y1) mixed by the fractions ax and ay, opaque.
void Blend(const Image& photo, int x0, int x1, int y0, int y1, double ax, double ay, std::uint8_t* out) {
  const std::uint8_t *a = PixelAt(photo, x0, y0), *b = PixelAt(photo, x1, y0);
  const std::uint8_t *c = PixelAt(photo, x0, y1), *d = PixelAt(photo, x1, y1);
  for (int i = 0; i < 3; ++i) {
    const double top = a[i] + (b[i] - a[i]) * ax, bottom = c[i] + (d[i] - c[i]) * ax;
    out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(top + (bottom - top) * ay), 0L, 255L));
  }
  out[3] = 255;
}

// The photo's colour at (x, y) in pixel-centre coordinates: bilinear, round
// the sphere horizontally, clamped at the poles.
void Sample(const Image& photo, double x, double y, std::uint8_t* out) {
  y = std::clamp(y, 0.0, static_cast<double>(photo.height - 1));
  const double fx = std::floor(x), fy = std::floor(y);
  const double ax = x - fx, ay = y - fy;
  auto column = [&](double c) {
    long long i = static_cast<long long>(c) % photo.width;
    return static_cast<int>(i < 0 ? i + photo.width : i);
  };
  const int x0 = column(fx), x1 = column(fx + 1);
  const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, photo.height - 1);
  Blend(photo, x0, x1, y0, y1, ax, ay, out);
}

// A photo sphere re-projected onto the wall: column u of quarter k is
// heading 90(k + u); row v (0 at the top) is height (pi/2)(1 - v) on the
// wall, seen from the axis at mid-height: elevation atan(h - pi/4).
std::array<Image, 4> ProjectSphere(const Image& photo, int side) {
  using std::numbers::pi;
  std::array<Image, 4> quarters;
  std::vector<double> source_row(static_cast<std::size_t>(side));
  for (int j = 0; j < side; ++j) {
    const double v = (j + 0.5) / side;
    const double elevation = std::atan(pi / 2 * (1 - v) - pi / 4);
    source_row[static_cast<std::size_t>(j)] = (0.5 - elevation / pi) * photo.height - 0.5;
  }
  for (int k = 0; k < 4; ++k) {
    Image q = Blank(side, side);
    for (int i = 0; i < side; ++i) {
      const double u = (i + 0.5) / side;
      const double x = (k + u) / 4 * photo.width - 0.5;
      for (int j = 0; j < side; ++j) Sample(photo, x, source_row[static_cast<std::size_t>(j)], PixelAt(q, i, j));
    }
    quarters[static_cast<std::size_t>(k)] = std::move(q);
  }
  return quarters;
}

}  // namespace

WidePhoto KindOfWidePhoto(int width, int height) {
  if (width <= 0 || height <= 0) return WidePhoto::kTooNarrow;
  // In whole numbers: |width / height - 2| <= 2 % of 2 is |width - 2 height| * 25 <= height.
  const long long w = width, h = height;
  if (std::llabs(w - 2 * h) * kSphereToleranceDivisor <= h) return WidePhoto::kSphere;
  if (w < 2 * h) return WidePhoto::kTooNarrow;
  return w < 4 * h ? WidePhoto::kTallerThanWall : WidePhoto::kWall;
}

int QuarterSide(int width, int) { return std::clamp(static_cast<int>(std::lround(width / 4.0)), 1, kLargestQuarter); }

std::array<Image, 4> CutIntoQuarters(const Image& photo) {
  const int side = QuarterSide(photo.width, photo.height);
  if (KindOfWidePhoto(photo.width, photo.height) == WidePhoto::kSphere) return ProjectSphere(photo, side);
  return CutStrip(photo, side);
}

namespace {

// How far from the photo its edge colours have faded into its mean colour.
constexpr double kFadeAcrossDegrees = 30;
constexpr double kFadeUpDownDegrees = 12;
// A phone camera's usual field of view across a panorama sweep (held upright).
constexpr double kPhoneSweepFieldDegrees = 65;

// The photo's colour at (x, y) in pixel-centre coordinates: bilinear,
// clamped at its edges.
void SampleClamped(const Image& photo, double x, double y, std::uint8_t* out) {
  x = std::clamp(x, 0.0, static_cast<double>(photo.width - 1));
  y = std::clamp(y, 0.0, static_cast<double>(photo.height - 1));
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, photo.width - 1), y1 = std::min(y0 + 1, photo.height - 1);
  const double ax = x - x0, ay = y - y0;
  Blend(photo, x0, x1, y0, y1, ax, ay, out);
}

std::array<double, 3> MeanColour(const Image& photo) {
  std::array<std::uint64_t, 3> sum{};
  for (int y = 0; y < photo.height; ++y)
    for (int x = 0; x < photo.width; ++x)
      for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += PixelAt(photo, x, y)[c];
  const double n = static_cast<double>(photo.width) * static_cast<double>(photo.height);
  return {static_cast<double>(sum[0]) / n, static_cast<double>(sum[1]) / n, static_cast<double>(sum[2]) / n};
}

}  // namespace

int PlacedQuarterSide(int photo_width, const PanoramaXmp& where) {
  const double full = static_cast<double>(where.full_width) * photo_width / static_cast<double>(where.cropped_width);
  return static_cast<int>(std::clamp(std::llround(full / 4), 1LL, static_cast<long long>(kLargestQuarter)));
}

PanoramaXmp PlacementOfDegrees(int width, int height, double degrees) {
  PanoramaXmp where;
  where.projection = PanoramaXmp::Projection::kCylindrical;
  degrees = std::clamp(degrees, 1.0, 360.0);
  where.cropped_width = width;
  where.cropped_height = height;
  where.full_width = std::max<std::int64_t>(width, std::llround(width * 360.0 / degrees));
  where.full_height = height;
  return where;
}

int GuessDegrees(int width, int height) {
  if (width <= 0 || height <= 0) return 360;
  return static_cast<int>(std::clamp(std::llround(kPhoneSweepFieldDegrees * width / height), 30LL, 360LL));
}

std::array<Image, 4> CutPlacedPhoto(const Image& photo, const PanoramaXmp& where, double turn) {
  using std::numbers::pi;
  const int side = PlacedQuarterSide(photo.width, where);
  const double full_width = static_cast<double>(where.full_width), full_height = static_cast<double>(where.full_height);
  const double left = static_cast<double>(where.cropped_left), top = static_cast<double>(where.cropped_top);
  const double cropped_width = static_cast<double>(where.cropped_width);
  const double cropped_height = static_cast<double>(where.cropped_height);
  const double scale_x = photo.width / cropped_width, scale_y = photo.height / cropped_height;
  const bool cylindrical = where.projection == PanoramaXmp::Projection::kCylindrical;
  const double radius = full_width / (2 * pi);  // a cylindrical panorama's, in pixels
  // The elevation of a row of the full panorama, in degrees.
  auto elevation_of = [&](double row) {
    return cylindrical ? std::atan((full_height / 2 - row) / radius) * 180 / pi : (0.5 - row / full_height) * 180;
  };
  const double top_elevation = elevation_of(top), bottom_elevation = elevation_of(top + cropped_height);

  // Each wall row: its elevation seen from the axis at mid-height, and the
  // row of the full panorama at that elevation.
  std::vector<double> elevation(static_cast<std::size_t>(side)), full_row(static_cast<std::size_t>(side));
  for (int j = 0; j < side; ++j) {
    const double e = std::atan(pi / 2 * (1 - (j + 0.5) / side) - pi / 4);
    elevation[static_cast<std::size_t>(j)] = e * 180 / pi;
    full_row[static_cast<std::size_t>(j)] = cylindrical ? full_height / 2 - radius * std::tan(e) : (0.5 - e / pi) * full_height;
  }
  const std::array<double, 3> mean = MeanColour(photo);

  std::array<Image, 4> quarters;
  for (int k = 0; k < 4; ++k) {
    Image q = Blank(side, side);
    for (int i = 0; i < side; ++i) {
      double heading = std::fmod(90.0 * (k + (i + 0.5) / side) + turn, 360.0);
      if (heading < 0) heading += 360;
      double x = heading / 360 * full_width - left;  // in the crop, full-panorama pixels
      if (x < 0) x += full_width;
      double source_x = x * scale_x - 0.5, across = 0;  // degrees outside the photo
      if (x >= cropped_width) {
        const double past_right = x - cropped_width, before_left = full_width - x;
        source_x = past_right <= before_left ? photo.width - 1.0 : 0.0;
        across = std::min(past_right, before_left) / full_width * 360;
      }
      for (int j = 0; j < side; ++j) {
        const double y = full_row[static_cast<std::size_t>(j)] - top;
        double source_y = y * scale_y - 0.5, up_down = 0;
        if (y < 0) {
          source_y = 0, up_down = elevation[static_cast<std::size_t>(j)] - top_elevation;
        } else if (y >= cropped_height) {
          source_y = photo.height - 1.0, up_down = bottom_elevation - elevation[static_cast<std::size_t>(j)];
        }
        std::uint8_t* out = PixelAt(q, i, j);
        SampleClamped(photo, source_x, source_y, out);
        if (across > 0 || up_down > 0) {
          double t = std::max(std::min(1.0, across / kFadeAcrossDegrees), std::min(1.0, up_down / kFadeUpDownDegrees));
          t = t * t * (3 - 2 * t);  // smooth at both ends
          for (int c = 0; c < 3; ++c)
            out[c] = static_cast<std::uint8_t>(std::lround(out[c] + (mean[static_cast<std::size_t>(c)] - out[c]) * t));
        }
      }
    }
    quarters[static_cast<std::size_t>(k)] = std::move(q);
  }
  return quarters;
}

}  // namespace halvorine::pictures
