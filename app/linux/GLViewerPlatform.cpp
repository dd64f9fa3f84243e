#include "app/linux/GLViewerPlatform.h"

#include "platform/linux/graphics/GLPreparation.h"

namespace halvorine {

void GLViewerPlatform::PrepareTexture(const d3d::TextureKey& key) {
  if (platform::gl::PreparationEnabled()) ViewerServices::PrepareTexture(key);
}
ViewerPlatform::Preparation GLViewerPlatform::TextureState(const d3d::TextureKey& key) {
  // Without preparation everything is loaded when asked for.
  return platform::gl::PreparationEnabled() ? ViewerServices::TextureState(key) : Preparation::kReady;
}
void GLViewerPlatform::ReserveTextures(std::int32_t width, std::int32_t height, int count) {
  if (count > 0 && platform::gl::WorthReserving(width, height))
    Textures().Reserve({static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), count});
}
std::shared_ptr<d3d::DirectX8> GLViewerPlatform::CreateGLDirectX(platform::GLGraphicsOptions options) {
  return platform::CreateGLDirectX(Textures(), options);
}

}  // namespace halvorine
