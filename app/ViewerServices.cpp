#include "app/ViewerServices.h"

#include "platform/graphics/Direct3D8.h"

namespace halvorine {

double ViewerServices::ScreenWidthPixels() {
  std::vector<platform::PixelRect> monitors = platform_.Desktop().Monitors();
  return monitors.empty() ? 0 : monitors.front().width;
}

double ViewerServices::ScreenHeightPixels() {
  std::vector<platform::PixelRect> monitors = platform_.Desktop().Monitors();
  return monitors.empty() ? 0 : monitors.front().height;
}

std::int32_t ViewerServices::ExpectedMaxTextureSize() {
  return static_cast<std::int32_t>(d3d::kMaxReportedTextureSize);
}

}  // namespace halvorine
