#include "app/ViewerServices.h"

#include "platform/graphics/Direct3D8.h"

namespace halvorine {

double ViewerServices::ScreenWidthPixels() { return PrimaryMonitor().width; }
double ViewerServices::ScreenHeightPixels() { return PrimaryMonitor().height; }

platform::PixelRect ViewerServices::PrimaryMonitor() {
  std::vector<platform::PixelRect> monitors = platform_.Desktop().Monitors();
  return monitors.empty() ? platform::PixelRect{} : monitors.front();
}

std::int32_t ViewerServices::ExpectedMaxTextureSize() {
  return static_cast<std::int32_t>(d3d::kMaxReportedTextureSize);
}

}  // namespace halvorine
