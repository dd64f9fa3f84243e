#pragma once
// What every viewer window on Linux gives the viewer alike, beyond the
// shared services: the OpenGL graphics layer over the window's texture
// cache, preparation that can be switched off for measurements
// (HALVORINE_NO_PREPARATION), and storage reserved ahead for textures.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/ViewerServices.h"
#include "platform/linux/graphics/GLGraphics.h"

namespace halvorine {

class GLViewerPlatform : public ViewerServices {
 public:
  using ViewerServices::ViewerServices;

  void PrepareTexture(const d3d::TextureKey& key) override;
  Preparation TextureState(const d3d::TextureKey& key) override;
  void ReserveTextures(std::int32_t width, std::int32_t height, int count) override;

 protected:
  std::shared_ptr<d3d::DirectX8> CreateGLDirectX(platform::GLGraphicsOptions options = {});
};

}  // namespace halvorine
