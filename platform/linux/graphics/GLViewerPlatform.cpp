#include "platform/linux/graphics/GLViewerPlatform.h"

#include "platform/graphics/Direct3D8.h"
#include "platform/linux/graphics/GLPreparation.h"

namespace halvorine::platform::gl {

void GLViewerPlatform::PrepareTexture(const d3d::TextureKey& key) { gl::PrepareTexture(key); }
ViewerPlatform::Preparation GLViewerPlatform::TextureState(const d3d::TextureKey& key) {
  return gl::TextureState(key);
}
void GLViewerPlatform::KeepPreparedTextures(const std::vector<d3d::TextureKey>& keep) {
  gl::KeepPreparedTextures(keep);
}
std::int32_t GLViewerPlatform::ExpectedMaxTextureSize() { return static_cast<std::int32_t>(d3d::kMaxReportedTextureSize); }
void GLViewerPlatform::ReserveTextures(std::int32_t width, std::int32_t height, int count) {
  gl::ReserveTextures(width, height, count);
}

}  // namespace halvorine::platform::gl
