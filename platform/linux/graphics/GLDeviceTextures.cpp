// What the OpenGL device makes for the texture cache and D3DX's loaders:
// textures band by band on the drawing context or whole on the uploader's
// shared context beside it, the shared blank texture of each size, meshes.
#include "platform/linux/graphics/GLDevice.h"

#include <utility>

#include "platform/AddressSpace.h"
#include "platform/linux/graphics/GLResources.h"
#include "platform/linux/graphics/GLUploader.h"

namespace halvorine::platform::gl {

bool GLDevice::EnsureUploader(bool urgent_first) {
  if (!std::exchange(uploader_tried_, true) && context_->MakeCurrent()) {
    context_->uploader = GLUploader::Create(*context_, urgent_first);
    context_->MakeCurrent();
  }
  return context_->uploader != nullptr;
}

std::shared_ptr<d3d::IDirect3DTexture8> GLDevice::NewTexture(std::uint32_t width, std::uint32_t height,
                                                             std::uint32_t mip_levels) {
  if (!AddressSpaceAllows(static_cast<std::uint64_t>(width) * height * 4)) return nullptr;
  auto texture = std::make_shared<GLTexture>(context_, width, height, LevelsFor(width, height, mip_levels));
  return texture->valid() ? texture : nullptr;
}

bool GLDevice::CopyRows(d3d::IDirect3DTexture8& texture, const pictures::Image& picture, std::uint32_t first,
                        std::uint32_t last) {
  auto* ours = dynamic_cast<GLTexture*>(&texture);
  return ours && ours->UploadRows(picture, first, last - first);
}

std::shared_ptr<d3d::IDirect3DTexture8> GLDevice::MakeBeside(pictures::Image picture, std::uint32_t mip_levels) {
  const auto width = static_cast<std::uint32_t>(picture.width), height = static_cast<std::uint32_t>(picture.height);
  if (!AddressSpaceAllows(static_cast<std::uint64_t>(width) * height * 4)) return nullptr;
  return GLTexture::MadeBeside(context_, LevelsFor(width, height, mip_levels), std::move(picture));
}

d3d::TextureBackend::Beside GLDevice::MadeBeside(const d3d::IDirect3DTexture8& texture) {
  const auto* ours = dynamic_cast<const GLTexture*>(&texture);
  if (!ours || ours->failed()) return Beside::kFailed;
  return ours->complete() ? Beside::kDone : Beside::kUnderWay;
}

void GLDevice::FinishBeside() {
  if (context_->uploader) context_->uploader->Drain();
}

void GLDevice::EndBeside() { context_->uploader.reset(); }

std::shared_ptr<d3d::ID3DXMesh> GLDevice::MakeMesh(const xfile::XMeshData& data) {
  // The mesh keeps its device alive, as a Direct3D mesh holds a reference to it.
  auto made = std::shared_ptr<GLMesh>(new GLMesh(this, context_, data),
                                      [keep = shared_from_this()](GLMesh* mesh) { delete mesh; });
  return made->valid() ? made : nullptr;
}

std::shared_ptr<d3d::IDirect3DTexture8> GLDevice::MakeBlank(std::uint32_t width, std::uint32_t height,
                                                            std::uint32_t mip_levels) {
  std::shared_ptr<GLTexture> blank = Blank(width, height, LevelsFor(width, height, mip_levels));
  return blank && blank->valid() ? blank : nullptr;
}

std::shared_ptr<GLTexture> GLDevice::Blank(std::uint32_t width, std::uint32_t height, std::uint32_t levels) {
  std::weak_ptr<GLTexture>& slot = blanks_[{width, height}];
  std::shared_ptr<GLTexture> blank = slot.lock();
  if (!blank || blank->LevelCount() != levels) {
    // A quarter without a picture shows dark.
    static const std::uint8_t kBlack[4] = {0, 0, 0, 255};
    blank = GLTexture::Plain(context_, width, height, levels, kBlack);
    if (!blank->valid()) return blank;
    slot = blank;
  }
  return blank;
}

}  // namespace halvorine::platform::gl
