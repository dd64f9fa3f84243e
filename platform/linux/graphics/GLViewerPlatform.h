#pragma once
// The viewer's services that the OpenGL graphics layer gives, whatever the
// window: textures prepared ahead of need (the window owns the cache its
// devices draw with), and the texture size it will report. The viewer's
// windows derive from it.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/TextureCache.h"
#include "platform/linux/graphics/GLGraphics.h"
#include "viewer/ViewerPlatform.h"

namespace halvorine::platform::gl {

class GLViewerPlatform : public ViewerPlatform {
 public:
  void PrepareTexture(const d3d::TextureKey& key) override;
  Preparation TextureState(const d3d::TextureKey& key) override;
  void KeepPreparedTextures(const std::vector<d3d::TextureKey>& keep) override;
  std::int32_t ExpectedMaxTextureSize() override;
  void ReserveTextures(std::int32_t width, std::int32_t height, int count) override;

 protected:
  std::shared_ptr<d3d::DirectX8> CreateGLDirectX(GLGraphicsOptions options = {});
  // Before the process ends: the workers stop.
  void EndTexturePreparation() { textures_.End(); }

 private:
  d3d::TextureCache textures_;
};

}  // namespace halvorine::platform::gl
