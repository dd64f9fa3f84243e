#include "platform/linux/graphics/GLViewerPlatform.h"

#include "platform/graphics/Direct3D8.h"
#include "platform/linux/graphics/GLPreparation.h"

namespace halvorine::platform::gl {

void GLViewerPlatform::PrepareTexture(const d3d::TextureKey& key) {
  if (PreparationEnabled()) textures_.Prepare(key);
}
ViewerPlatform::Preparation GLViewerPlatform::TextureState(const d3d::TextureKey& key) {
  // Without preparation everything is loaded when asked for.
  return PreparationEnabled() ? textures_.State(key) : Preparation::kReady;
}
void GLViewerPlatform::KeepPreparedTextures(const std::vector<d3d::TextureKey>& keep) { textures_.Keep(keep); }
std::int32_t GLViewerPlatform::ExpectedMaxTextureSize() { return static_cast<std::int32_t>(d3d::kMaxReportedTextureSize); }
std::shared_ptr<d3d::DirectX8> GLViewerPlatform::CreateGLDirectX(GLGraphicsOptions options) {
  return platform::CreateGLDirectX(textures_, options);
}
void GLViewerPlatform::ReserveTextures(std::int32_t width, std::int32_t height, int count) {
  gl::ReserveTextures(width, height, count);
}

}  // namespace halvorine::platform::gl
