#pragma once
// The viewer's services that the OpenGL graphics layer gives, whatever the
// window: textures prepared ahead of need, and the texture size it will
// report. The viewer's windows derive from it.
#include <cstdint>
#include <vector>

#include "viewer/ViewerPlatform.h"

namespace halvorine::platform::gl {

class GLViewerPlatform : public ViewerPlatform {
 public:
  void PrepareTexture(const d3d::TextureKey& key) override;
  Preparation TextureState(const d3d::TextureKey& key) override;
  void KeepPreparedTextures(const std::vector<d3d::TextureKey>& keep) override;
  std::int32_t ExpectedMaxTextureSize() override;
  void ReserveTextures(std::int32_t width, std::int32_t height, int count) override;
};

}  // namespace halvorine::platform::gl
