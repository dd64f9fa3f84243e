#pragma once
// The graphics layer on OpenGL through Qt: Direct3D 8's fixed-function
// device and D3DX's loaders, drawn with OpenGL's fixed-function pipeline.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Desktop.h"
#include "platform/graphics/Direct3D8.h"
#include "platform/graphics/TextureCache.h"

class QWindow;

namespace halvorine::platform {

// What the graphics layer needs of the display it draws on, from the
// desktop side (on X11: RandR's modes, Xinerama's heads, the window
// manager's full-screen hints). Unset, it takes the screen Qt reports.
struct GLDisplay {
  struct Mode {
    std::uint32_t width, height, refresh_hz, depth;
  };
  // The screen's display modes, the current one first.
  std::function<std::vector<Mode>()> modes;
  // Places a full-screen window over every monitor; answers the monitors
  // (primary first) and sets the rectangle they span, in the display's pixels.
  std::function<std::vector<PixelRect>(QWindow* window, PixelRect* covered)> cover_all_monitors;
};

struct GLGraphicsOptions {
  // Presentation waits for the display's refresh. Where swapping does not
  // block on it (a software renderer, a virtual display), the device paces
  // itself to the screen's refresh rate; off only for measurements.
  bool pace_presentation = true;
  GLDisplay display;
};

// The graphics layer's root object; the devices it makes draw with the
// textures `textures` prepares (it must outlive them).
std::shared_ptr<d3d::DirectX8> CreateGLDirectX(d3d::TextureCache& textures, GLGraphicsOptions options = {});

using d3d::kMaxReportedTextureSize;

}  // namespace halvorine::platform
