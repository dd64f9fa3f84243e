#pragma once
// The graphics layer on Windows: Direct3D 8 itself (d3d8.dll, loaded at run
// time), with D3DX's loaders from our own mesh and picture code, since
// D3DX 8 may not be handed out with a program.
#include <memory>
#include <vector>

#include "platform/Desktop.h"
#include "platform/graphics/Direct3D8.h"
#include "platform/graphics/TextureCache.h"

namespace halvorine::platform {

// The window a device presents into: a Win32 window handle; for a
// full-screen device, also a window on each other monitor, which the device
// draws the scene's continuation into where the system lets it.
class Win32DeviceWindow : public d3d::DeviceWindow {
 public:
  struct MonitorWindow {
    void* handle;  // HWND
    PixelRect monitor;
  };
  virtual void* NativeHandle() const = 0;  // HWND
  virtual PixelRect Monitor() const = 0;   // the monitor the window is on (the primary)
  virtual std::vector<MonitorWindow> OtherMonitorWindows() const { return {}; }
};

// The graphics layer's root object; the devices it makes draw with the
// textures `textures` prepares (it must outlive them).
std::shared_ptr<d3d::DirectX8> CreateD3D8DirectX(d3d::TextureCache& textures);

}  // namespace halvorine::platform
