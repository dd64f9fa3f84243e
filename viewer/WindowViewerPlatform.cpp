#include "viewer/WindowViewerPlatform.h"

#include <QCoreApplication>
#include <QScreen>

#include "platform/ProgramFolder.h"
#include "platform/linux/gl/GLGraphics.h"

namespace halvorine {

WindowViewerPlatform::WindowViewerPlatform(std::string program_folder, bool pace_presentation)
    : folder_(std::move(program_folder)), pace_(pace_presentation) {}

void WindowViewerPlatform::ShowWindow() { window_.show(); }
void WindowViewerPlatform::ProcessPendingEvents() { QCoreApplication::processEvents(); }
void WindowViewerPlatform::DestroyWindow() { window_.destroy(); }
void WindowViewerPlatform::EndProcess(int exit_code) { throw ProcessEnded{exit_code}; }
double WindowViewerPlatform::ScreenWidthPixels() { return window_.screen()->geometry().width(); }
double WindowViewerPlatform::ScreenHeightPixels() { return window_.screen()->geometry().height(); }
std::shared_ptr<d3d::DirectX8> WindowViewerPlatform::CreateDirectX() { return platform::CreateGLDirectX({pace_}); }
bool WindowViewerPlatform::FileExists(const std::string& path) { return platform::FileExists(path); }

}  // namespace halvorine
