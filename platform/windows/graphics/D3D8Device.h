#pragma once
// Direct3D 8's device, textures and meshes behind the graphics layer's
// interfaces. Our headers come before the system's: theirs define many of
// the same names as macros of the same values.
#include <map>
#include <memory>
#include <vector>

#include "platform/graphics/Direct3D8.h"
#include "platform/graphics/FramePacer.h"
#include "platform/graphics/MonitorViews.h"
#include "pictures/Picture.h"
#include "platform/graphics/D3DXLoaders.h"
#include "platform/graphics/TextureCache.h"
#include "xfile/XFile.h"

#include <windows.h>
#include <d3d8.h>

namespace halvorine::platform::d3d8 {

// A COM reference, released when the last copy goes.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  explicit ComRef(T* object) : object_(object) {}  // takes over a reference
  ComRef(const ComRef& other) : object_(other.object_) {
    if (object_) object_->AddRef();
  }
  ComRef& operator=(ComRef other) {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComRef() {
    if (object_) object_->Release();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// A texture as the viewer sees it (width x height), held by each head of
// its device (Direct3D's textures belong to one device); a native one may
// be smaller (a blank is one texel).
class D3D8Texture final : public d3d::IDirect3DTexture8 {
 public:
  D3D8Texture(std::vector<ComRef<::IDirect3DTexture8>> natives, std::uint32_t width, std::uint32_t height)
      : natives_(std::move(natives)), width_(width), height_(height) {}
  std::uint32_t Width() const override { return width_; }
  std::uint32_t Height() const override { return height_; }
  std::uint32_t LevelCount() const override { return natives_.front()->GetLevelCount(); }
  ::IDirect3DTexture8* native(std::size_t head = 0) const { return natives_[head].get(); }
  // Copies rows [first, last) of the picture (RGBA, the texture's size) in.
  bool CopyRows(const pictures::Image& picture, std::uint32_t first, std::uint32_t last);
  // On to the cards now, not at the first frame that draws it.
  void PreLoad();

 private:
  std::vector<ComRef<::IDirect3DTexture8>> natives_;
  std::uint32_t width_, height_;
};

// The device the viewer draws with: a full-screen device on the primary
// monitor, and where Direct3D gives the other monitors, one on each of
// them (its heads), which draw the same scene turned by the monitor's
// offset. Every call goes to every head.
class D3D8Device final : public d3d::IDirect3DDevice8,
                         public d3d::LoaderDevice,
                         public std::enable_shared_from_this<D3D8Device> {
 public:
  struct Head {
    ComRef<::IDirect3DDevice8> native;
    d3d::MonitorView view;
  };
  // The device that draws: the textures prepared ahead of need are made for
  // it, through `textures` (which must outlive it).
  D3D8Device(d3d::TextureCache& textures, ComRef<::IDirect3DDevice8> native, std::vector<Head> others = {});
  ~D3D8Device() override;

  d3d::HRESULT SetVertexShader(std::uint32_t fvf) override;
  d3d::HRESULT SetRenderState(std::uint32_t state, std::uint32_t value) override;
  d3d::HRESULT SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) override;
  d3d::HRESULT SetTransform(std::uint32_t type, const d3d::D3DMATRIX* matrix) override;
  d3d::HRESULT Clear(std::uint32_t count, const void* rects, std::uint32_t flags, std::uint32_t color, float z,
                     std::uint32_t stencil) override;
  d3d::HRESULT BeginScene() override;
  d3d::HRESULT EndScene() override;
  d3d::HRESULT SetTexture(std::uint32_t stage, d3d::IDirect3DTexture8* texture) override;
  d3d::HRESULT SetMaterial(const d3d::D3DMATERIAL8* material) override;
  d3d::HRESULT Present() override;

  std::size_t HeadCount() const { return heads_.size(); }
  ::IDirect3DDevice8* native(std::size_t head = 0) const { return heads_[head].native.get(); }
  // A new texture of one level (the only one drawing samples: the
  // viewer's filters use no mip filter), in the managed pool.
  std::shared_ptr<D3D8Texture> NewTexture(std::uint32_t width, std::uint32_t height);
  // The dark one-texel texture that stands for a missing picture of that
  // size, one for all.
  std::shared_ptr<D3D8Texture> Blank(std::uint32_t width, std::uint32_t height);
  d3d::TextureCache& textures() { return textures_; }

  // TextureBackend
  std::shared_ptr<d3d::IDirect3DTexture8> NewTexture(std::uint32_t width, std::uint32_t height,
                                                     std::uint32_t mip_levels) override;
  bool CopyRows(d3d::IDirect3DTexture8& texture, const pictures::Image& picture, std::uint32_t first,
                std::uint32_t last) override;
  void Completed(d3d::IDirect3DTexture8& texture) override;
  // LoaderDevice
  std::shared_ptr<d3d::ID3DXMesh> MakeMesh(const xfile::XMeshData& data) override;
  std::shared_ptr<d3d::IDirect3DTexture8> MakeBlank(std::uint32_t width, std::uint32_t height,
                                                    std::uint32_t mip_levels) override;
  d3d::TextureCache& Cache() override { return textures_; }

 private:
  // The call on every head; the primary's answer (another head that fails
  // shows a wrong picture on its monitor, but does not end the run).
  template <typename Call>
  HRESULT OnEveryHead(Call call) {
    HRESULT primary = call(heads_.front().native.get());
    for (std::size_t i = 1; i < heads_.size(); ++i) call(heads_[i].native.get());
    return primary;
  }
  // The view and projection of each head other than the primary, from the
  // device's.
  void SetOtherHeadsCamera();

  d3d::TextureCache& textures_;
  std::vector<Head> heads_;  // the primary first
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::weak_ptr<D3D8Texture>> blanks_;
  d3d::D3DXMATRIX view_, projection_;
  d3d::FramePacer pacer_;
  double refresh_hz_ = 0;
};

class D3D8Mesh final : public d3d::ID3DXMesh {
 public:
  D3D8Mesh(std::shared_ptr<D3D8Device> device, const xfile::XMeshData& data);
  d3d::HRESULT DrawSubset(std::uint32_t attribute_id) override;
  bool valid() const { return !buffers_.empty(); }

 private:
  std::shared_ptr<D3D8Device> device_;  // a mesh holds its device, as Direct3D's do
  std::vector<ComRef<::IDirect3DVertexBuffer8>> buffers_;  // one for each head
  std::map<std::uint32_t, std::pair<int, int>> subsets_;
};

}  // namespace halvorine::platform::d3d8
