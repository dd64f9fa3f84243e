#include "viewer/ViewerArithmetic.h"

#include <cmath>

#include "settings/SettingValue.h"

namespace halvorine {
namespace {
// Division in floating point, rounded to the nearest integer, halves to even.
std::int32_t DivideRounded(std::int32_t value, double divisor) {
  return static_cast<std::int32_t>(std::nearbyint(value / divisor));
}

}  // namespace

TextureSize TextureSizeFor(std::int32_t max_width, std::int32_t max_height, const std::string& image_resolution) {
  TextureSize size{max_width, max_height};
  if (image_resolution.empty()) {
    if (size.width > 1024 && size.height > 1024) size = {1024, 1024};
    return size;
  }
  double choice = SettingValue(image_resolution).ToDouble();  // "1.0" counts as 1
  if (choice == 1) return {DivideRounded(max_width, 2), DivideRounded(max_height, 2)};
  if (choice == 0) return {DivideRounded(max_width, 4), DivideRounded(max_height, 4)};
  return size;
}

}  // namespace halvorine
