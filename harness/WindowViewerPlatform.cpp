#include "harness/WindowViewerPlatform.h"

#include <QCoreApplication>
#include <QScreen>

#include "platform/Desktop.h"
#include "platform/ProgramFolder.h"
#include "platform/linux/desktop/X11GLDisplay.h"
#include "platform/linux/graphics/GLGraphics.h"

namespace halvorine {

WindowViewerPlatform::WindowViewerPlatform(std::string program_folder, bool pace_presentation)
    : folder_(std::move(program_folder)), pace_(pace_presentation) {}

void WindowViewerPlatform::ShowWindow() { window_.show(); }
void WindowViewerPlatform::ProcessPendingEvents() { QCoreApplication::processEvents(); }
void WindowViewerPlatform::DestroyWindow() { window_.destroy(); }
void WindowViewerPlatform::EndProcess(int exit_code) {
  EndTexturePreparation();
  throw ProcessEnded{exit_code};
}
double WindowViewerPlatform::ScreenWidthPixels() { return PrimaryMonitor().width; }
double WindowViewerPlatform::ScreenHeightPixels() { return PrimaryMonitor().height; }
platform::PixelRect WindowViewerPlatform::PrimaryMonitor() {
  std::vector<platform::PixelRect> monitors = platform::TheDesktop().Monitors();
  return monitors.empty() ? platform::PixelRect{} : monitors.front();
}
std::shared_ptr<d3d::DirectX8> WindowViewerPlatform::CreateDirectX() {
  return CreateGLDirectX({pace_, platform::X11GLDisplay()});
}
bool WindowViewerPlatform::FileExists(const std::string& path) { return platform::FileExists(path); }

}  // namespace halvorine
