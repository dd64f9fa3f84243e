#pragma once
// The graphics layer on OpenGL through Qt: Direct3D 8's fixed-function
// device and D3DX's loaders, drawn with OpenGL's fixed-function pipeline.
#include <memory>

#include "platform/graphics/Direct3D8.h"
#include "platform/graphics/TextureCache.h"

namespace halvorine::platform {

struct GLGraphicsOptions {
  // Presentation waits for the display's refresh. Where swapping does not
  // block on it (a software renderer, a virtual display), the device paces
  // itself to the screen's refresh rate; off only for measurements.
  bool pace_presentation = true;
};

// The graphics layer's root object; the devices it makes draw with the
// textures `textures` prepares (it must outlive them).
std::shared_ptr<d3d::DirectX8> CreateGLDirectX(d3d::TextureCache& textures, GLGraphicsOptions options = {});

using d3d::kMaxReportedTextureSize;

}  // namespace halvorine::platform
