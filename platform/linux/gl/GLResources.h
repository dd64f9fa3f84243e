#pragma once
// Textures and meshes in OpenGL objects.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/Direct3D8.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/XFile.h"
#include "platform/linux/gl/GLContext.h"

namespace halvorine::platform::gl {

class GLDevice;

class GLTexture final : public d3d::IDirect3DTexture8 {
 public:
  // `levels`: the picture and its mip levels, largest first.
  GLTexture(std::shared_ptr<GLContext> context, const std::vector<const d3d::Image*>& levels);
  ~GLTexture() override;
  std::uint32_t Width() const override { return width_; }
  std::uint32_t Height() const override { return height_; }
  std::uint32_t LevelCount() const override { return levels_; }
  unsigned id() const { return id_; }
  bool valid() const { return id_ != 0; }

 private:
  std::shared_ptr<GLContext> context_;
  unsigned id_ = 0;
  std::uint32_t width_ = 0, height_ = 0, levels_ = 0;
};

class GLMesh final : public d3d::ID3DXMesh {
 public:
  GLMesh(GLDevice* device, std::shared_ptr<GLContext> context, const d3d::XMeshData& data);
  ~GLMesh() override;
  d3d::HRESULT DrawSubset(std::uint32_t attribute_id) override;
  bool valid() const { return buffer_ != 0; }

 private:
  GLDevice* device_;
  std::shared_ptr<GLContext> context_;
  unsigned buffer_ = 0;
  std::map<std::uint32_t, std::pair<int, int>> subsets_;  // attribute: first corner, corner count
};

}  // namespace halvorine::platform::gl
