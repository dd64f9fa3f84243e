#pragma once
// The viewer's number rules, kept apart so that their exact single-precision
// behaviour can be pinned down.
#include <cstdint>
#include <optional>
#include <string>

namespace halvorine {

// Degrees to radians with pi taken as 3.14159: the double product stored as single.
inline float DegreesToRadians(float degrees) { return static_cast<float>(degrees * (3.14159 / 180)); }

// A speed step: the double constant added, the sum stored back as single.
inline float StepSpeed(float speed, double step) { return static_cast<float>(speed + step); }

// One frame's advance, in single precision.
inline float AdvanceAngle(float angle, float speed) { return angle + speed; }

// The angle has left the closed range -540..540: time for the next panorama.
inline bool PanoramaChangeDue(float angle) { return angle > 540 || angle < -540; }

struct TextureSize {
  std::int32_t width, height;
  bool operator==(const TextureSize&) const = default;
};

// The texture size from the device's largest size and the ImageResolution
// text (up to its NUL): "1" half, "0" a quarter, any other number the
// largest, empty 1024 x 1024 when both sides exceed 1024. A text that is not
// a number raises "Type mismatch".
TextureSize TextureSizeFor(std::int32_t max_width, std::int32_t max_height, const std::string& image_resolution);

}  // namespace halvorine
