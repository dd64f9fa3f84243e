#pragma once
// The viewer's services on a plain window of its own, with no desktop
// changes (pointer, screen saver) and an end that returns to the caller:
// for drawing the viewer in tests and measurements.
#include <QWindow>
#include <string>

#include "platform/Desktop.h"
#include "platform/graphics/Direct3D8.h"
#include "platform/linux/graphics/GLViewerPlatform.h"

namespace halvorine {

class WindowViewerPlatform : public platform::gl::GLViewerPlatform {
 public:
  WindowViewerPlatform(std::string program_folder, bool pace_presentation);
  void ShowWindow() override;
  void ProcessPendingEvents() override;
  void DestroyWindow() override;
  // Throws ProcessEnded.
  [[noreturn]] void EndProcess(int exit_code) override;
  d3d::DeviceWindow* DeviceWindow() override { return &window_; }
  double ScreenWidthPixels() override;
  double ScreenHeightPixels() override;
  void ShowInformation(const std::string&, const std::string&) override {}
  std::shared_ptr<d3d::DirectX8> CreateDirectX() override;
  bool FileExists(const std::string& path) override;
  std::string ProgramFolder() override { return folder_; }
  void ShowCursor(bool) override {}
  void SetScreenSaverActive(bool) override {}

 private:
  static platform::PixelRect PrimaryMonitor();
  class Window : public QWindow, public d3d::DeviceWindow {
   public:
    Window() { setSurfaceType(QSurface::OpenGLSurface); }
  };
  std::string folder_;
  bool pace_;
  Window window_;
};

}  // namespace halvorine
