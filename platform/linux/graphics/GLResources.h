#pragma once
// Textures and meshes in OpenGL objects.
#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/Direct3D8.h"
#include "pictures/Picture.h"
#include "platform/graphics/PicturePreparation.h"
#include "xfile/XFile.h"
#include "platform/linux/graphics/GLContext.h"

namespace halvorine::platform::gl {

class GLDevice;
class GLUploader;

using d3d::kBandRows;

// A texture name and its storage (`texels`, or zeros when null), set as
// Direct3D draws textures: level 0 only, repeating; on the current context.
// 0 when there is no memory for it.
unsigned NewTextureStorage(QOpenGLFunctions_2_1* f, std::uint32_t width, std::uint32_t height, const void* texels);

// A texture of `levels` levels, of which only the top one is kept: the
// levels below are drawn only through a mip filter, which the device makes
// them for when one is set (the viewer sets none). Its texels are uploaded
// a band of rows at a time, so that a large texture need not stop a frame.
class GLTexture final : public d3d::IDirect3DTexture8 {
 public:
  GLTexture(std::shared_ptr<GLContext> context, std::uint32_t width, std::uint32_t height, std::uint32_t levels);
  // Made beside the drawing by the context's uploader, from `picture` (as
  // large as the texture): complete() once it is there.
  static std::shared_ptr<GLTexture> MadeBeside(std::shared_ptr<GLContext> context, std::uint32_t levels,
                                               pictures::Image picture);
  // One colour everywhere: a single texel stands for width x height of it.
  static std::shared_ptr<GLTexture> Plain(std::shared_ptr<GLContext> context, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t levels, const std::uint8_t rgba[4]);
  ~GLTexture() override;
  std::uint32_t Width() const override { return width_; }
  std::uint32_t Height() const override { return height_; }
  std::uint32_t LevelCount() const override { return levels_; }
  unsigned id() const { return id_.load(std::memory_order_acquire); }
  bool valid() const { return id() != 0; }
  // Made beside the drawing, and that failed (no memory for it).
  bool failed() const { return failed_.load(std::memory_order_acquire); }

  // Uploads rows [first, first + count) of `picture` (as large as the
  // texture); false when the device cannot take them (out of memory).
  bool UploadRows(const pictures::Image& picture, std::uint32_t first, std::uint32_t count);
  std::uint32_t rows_uploaded() const { return rows_uploaded_.load(std::memory_order_acquire); }
  bool complete() const { return rows_uploaded() >= storage_height_; }
  // Makes the levels below the top, for a mip filter.
  void EnsureMipLevels();

 private:
  struct Deferred {};
  GLTexture(Deferred, std::shared_ptr<GLContext> context, std::uint32_t width, std::uint32_t height,
            std::uint32_t levels);
  // Storage (a spare one where there is one), parameters and texels, on
  // the uploader's thread.
  bool Make(GLUploader& uploader, QOpenGLFunctions_2_1* f, const pictures::Image& picture);

  std::shared_ptr<GLContext> context_;
  std::atomic<unsigned> id_ = 0;
  std::uint32_t width_ = 0, height_ = 0, levels_ = 0;
  std::uint32_t storage_width_ = 0, storage_height_ = 0;
  std::atomic<std::uint32_t> rows_uploaded_ = 0;
  std::atomic<bool> failed_ = false;
  bool mip_levels_made_ = false;
};

// The level count D3DX gives a texture asked for with `mip_levels` levels:
// a whole chain for 0 or D3DX_DEFAULT.
std::uint32_t LevelsFor(std::uint32_t width, std::uint32_t height, std::uint32_t mip_levels);

class GLMesh final : public d3d::ID3DXMesh {
 public:
  GLMesh(GLDevice* device, std::shared_ptr<GLContext> context, const xfile::XMeshData& data);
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
