#pragma once
// Where a panorama photo lies on the full sphere or cylinder, as phones and
// stitching programs record it: Google's photo-sphere XMP properties
// (namespace http://ns.google.com/photos/1.0/panorama/). The photo is the
// crop of a full panorama; its columns cover the headings from
// 360 * left / full width over 360 * cropped width / full width degrees.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvorine::pictures {

inline constexpr char kPanoramaXmpNamespace[] = "http://ns.google.com/photos/1.0/panorama/";

struct PanoramaXmp {
  enum class Projection { kEquirectangular, kCylindrical };
  Projection projection = Projection::kEquirectangular;
  std::int64_t full_width = 0, full_height = 0;        // FullPanoWidthPixels, FullPanoHeightPixels
  std::int64_t cropped_width = 0, cropped_height = 0;  // CroppedAreaImageWidthPixels, ...HeightPixels
  std::int64_t cropped_left = 0, cropped_top = 0;      // CroppedAreaLeftPixels, CroppedAreaTopPixels
  std::optional<double> initial_view_heading;          // InitialViewHeadingDegrees, 0 to 360
  std::optional<double> pose_heading;                  // PoseHeadingDegrees, 0 to 360

  double FirstHeading() const { return 360.0 * static_cast<double>(cropped_left) / static_cast<double>(full_width); }
  double Degrees() const { return 360.0 * static_cast<double>(cropped_width) / static_cast<double>(full_width); }
};

// The properties from a picture's XMP packets (the first packet that has a
// property gives it). Nothing when the packets have none of the sizes; also
// nothing, with the reason in `problem`, when they are there but cannot be
// used: a packet that is no well-formed XML (or declares a document type),
// a size missing, zero, negative or not a whole number, a crop outside the
// full panorama, a projection other than the two above.
std::optional<PanoramaXmp> ReadPanoramaXmp(const std::vector<std::string>& packets, std::string* problem);

}  // namespace halvorine::pictures
