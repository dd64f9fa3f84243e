#include "platform/linux/graphics/GLResources.h"

#include "platform/AddressSpace.h"

#include <QOpenGLFunctions>
#include <QThread>
#include <algorithm>
#include <numeric>

#include "platform/linux/graphics/GLDevice.h"
#include "platform/linux/graphics/GLUploader.h"

namespace halvorine::platform::gl {

using namespace d3d;
using pictures::Image;
using xfile::XMeshData;
using xfile::XVertex;
using xfile::XMeshSubsets;

std::uint32_t LevelsFor(std::uint32_t width, std::uint32_t height, std::uint32_t mip_levels) {
  std::uint32_t chain = 1;
  for (std::uint32_t side = std::max(width, height); side > 1; side /= 2) ++chain;
  return mip_levels == 0 || mip_levels == D3DX_DEFAULT ? chain : std::min(mip_levels, chain);
}

unsigned NewTextureStorage(QOpenGLFunctions_2_1* f, std::uint32_t width, std::uint32_t height, const void* texels) {
  while (f->glGetError() != GL_NO_ERROR) {
  }
  unsigned id = 0;
  f->glGenTextures(1, &id);
  f->glBindTexture(GL_TEXTURE_2D, id);
  // One level and filters without levels before the storage: OpenGL's
  // default filter would have the driver make room for a whole chain of
  // levels, and make the storage again, copying it, at the first draw.
  f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Direct3D's default addressing: the texture repeats.
  f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                  GL_UNSIGNED_BYTE, texels);
  if (f->glGetError() != GL_NO_ERROR) {  // out of memory, most likely
    f->glDeleteTextures(1, &id);
    return 0;
  }
  return id;
}

GLTexture::GLTexture(std::shared_ptr<GLContext> context, std::uint32_t width, std::uint32_t height,
                     std::uint32_t levels)
    : context_(std::move(context)), width_(width), height_(height), levels_(levels), storage_width_(width),
      storage_height_(height) {
  // Storage only: the texels follow in bands.
  if (context_->MakeCurrent()) id_ = NewTextureStorage(context_->f, width, height, nullptr);
}

GLTexture::GLTexture(Deferred, std::shared_ptr<GLContext> context, std::uint32_t width, std::uint32_t height,
                     std::uint32_t levels)
    : context_(std::move(context)), width_(width), height_(height), levels_(levels), storage_width_(width),
      storage_height_(height) {}

std::shared_ptr<GLTexture> GLTexture::MadeBeside(std::shared_ptr<GLContext> context, std::uint32_t levels,
                                                 Image picture) {
  const auto width = static_cast<std::uint32_t>(picture.width), height = static_cast<std::uint32_t>(picture.height);
  std::shared_ptr<GLTexture> texture(new GLTexture(Deferred{}, context, width, height, levels));
  auto pixels = std::make_shared<Image>(std::move(picture));
  GLUploader* uploader = context->uploader.get();
  uploader->Post([texture, pixels, uploader](QOpenGLFunctions_2_1* f) mutable {
    texture->Make(*uploader, f, *pixels);
    pixels.reset();  // uploaded: its pixels go
  });
  return texture;
}

bool GLTexture::Make(GLUploader& uploader, QOpenGLFunctions_2_1* f, const Image& picture) {
  unsigned id = uploader.TakeSpare(storage_width_, storage_height_);
  if (id) {
    // Into storage that is there, a band at a time, each flushed: the
    // drawing on the other context gets the driver between bands.
    f->glBindTexture(GL_TEXTURE_2D, id);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const std::size_t row_bytes = static_cast<std::size_t>(storage_width_) * 4;
    for (std::uint32_t first = 0; first < storage_height_; first += kBandRows) {
      const std::uint32_t count = std::min(kBandRows, storage_height_ - first);
      f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(first), static_cast<GLsizei>(storage_width_),
                         static_cast<GLsizei>(count), GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data() + first * row_bytes);
      f->glFlush();
      QThread::yieldCurrentThread();
    }
    if (f->glGetError() != GL_NO_ERROR) {
      f->glDeleteTextures(1, &id);
      id = 0;
    }
  } else {
    id = NewTextureStorage(f, storage_width_, storage_height_, picture.rgba.data());
  }
  // Finished before anyone draws with it on another context.
  f->glFinish();
  if (!id) {
    failed_.store(true, std::memory_order_release);
    GiveBackAddressSpaceReserve();  // the driver is out of memory: room for its frames while the run ends
    return false;
  }
  id_.store(id, std::memory_order_release);
  rows_uploaded_.store(storage_height_, std::memory_order_release);
  return true;
}

std::shared_ptr<GLTexture> GLTexture::Plain(std::shared_ptr<GLContext> context, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t levels, const std::uint8_t rgba[4]) {
  auto texture = std::make_shared<GLTexture>(std::move(context), 1, 1, 1);
  Image texel;
  texel.width = texel.height = 1;
  texel.rgba.assign(rgba, rgba + 4);
  texture->UploadRows(texel, 0, 1);
  // Drawn the same as a texture of that size in that one colour.
  texture->width_ = width;
  texture->height_ = height;
  texture->levels_ = levels;
  return texture;
}

bool GLTexture::UploadRows(const Image& picture, std::uint32_t first, std::uint32_t count) {
  if (!valid() || !context_->MakeCurrent()) return false;
  if (static_cast<std::uint32_t>(picture.width) != storage_width_ || static_cast<std::uint32_t>(picture.height) != storage_height_)
    return false;
  count = std::min(count, storage_height_ - std::min(first, storage_height_));
  if (count == 0) return true;
  QOpenGLFunctions_2_1* f = context_->f;
  f->glBindTexture(GL_TEXTURE_2D, id());
  f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(first), static_cast<GLsizei>(storage_width_),
                     static_cast<GLsizei>(count), GL_RGBA, GL_UNSIGNED_BYTE,
                     picture.rgba.data() + static_cast<std::size_t>(first) * storage_width_ * 4);
  if (f->glGetError() != GL_NO_ERROR) return false;
  rows_uploaded_.store(std::max(rows_uploaded(), first + count), std::memory_order_release);
  return true;
}

void GLTexture::EnsureMipLevels() {
  if (mip_levels_made_ || !valid() || levels_ <= 1 || !complete() || !context_->MakeCurrent()) return;
  mip_levels_made_ = true;
  QOpenGLFunctions_2_1* f = context_->f;
  f->glBindTexture(GL_TEXTURE_2D, id());
  std::uint32_t stored = 1;
  for (std::uint32_t side = std::max(storage_width_, storage_height_); side > 1 && stored < levels_; side /= 2) ++stored;
  f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(stored - 1));
  context_->context->functions()->glGenerateMipmap(GL_TEXTURE_2D);
}

GLTexture::~GLTexture() {
  unsigned id = this->id();
  if (!id) return;
  // Beside the drawing, where possible, its storage kept for the next
  // texture of its size (not when it has levels below the top).
  if (GLUploader* uploader = context_->uploader.get()) {
    const std::uint32_t width = storage_width_, height = storage_height_;
    const bool spare = !mip_levels_made_;
    uploader->Post([uploader, id, width, height, spare](QOpenGLFunctions_2_1* f) mutable {
      if (spare) uploader->KeepSpare(f, width, height, id);
      else f->glDeleteTextures(1, &id);
    });
  } else if (QOpenGLContext* current = QOpenGLContext::currentContext();
             current && current != context_->context.get() && context_->context &&
             current->shareGroup() == context_->context->shareGroup()) {
    // The last reference went with a job on the uploader's own thread while
    // the uploader ends: its context, current there, shares the name.
    current->functions()->glDeleteTextures(1, &id);
  } else if (context_->MakeCurrent()) {
    context_->f->glDeleteTextures(1, &id);
  }
}

GLMesh::GLMesh(GLDevice* device, std::shared_ptr<GLContext> context, const XMeshData& data)
    : device_(device), context_(std::move(context)) {
  if (!context_->MakeCurrent()) return;
  // Triangles sorted by material, so that each subset is one draw call.
  XMeshSubsets sorted = SortedBySubset(data);
  subsets_ = std::move(sorted.ranges);
  const std::vector<XVertex>& corners = sorted.corners;
  QOpenGLFunctions_2_1* f = context_->f;
  f->glGenBuffers(1, &buffer_);
  f->glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  f->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(XVertex)), corners.data(),
                  GL_STATIC_DRAW);
  f->glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (f->glGetError() != GL_NO_ERROR) {
    f->glDeleteBuffers(1, &buffer_);
    buffer_ = 0;
  }
}

GLMesh::~GLMesh() {
  if (buffer_ && context_->MakeCurrent()) context_->f->glDeleteBuffers(1, &buffer_);
}

HRESULT GLMesh::DrawSubset(std::uint32_t attribute_id) {
  if (!device_->PrepareDraw()) return D3DERR_INVALIDCALL;
  auto range = subsets_.find(attribute_id);
  if (range == subsets_.end()) return D3D_OK;  // no faces of that material
  QOpenGLFunctions_2_1* f = context_->f;
  f->glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  const auto stride = static_cast<GLsizei>(sizeof(XVertex));
  f->glEnableClientState(GL_VERTEX_ARRAY);
  f->glEnableClientState(GL_NORMAL_ARRAY);
  f->glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  f->glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(XVertex, position)));
  f->glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(XVertex, normal)));
  f->glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(XVertex, uv)));
  device_->ForEachView([&] { f->glDrawArrays(GL_TRIANGLES, range->second.first, range->second.second); });
  f->glBindBuffer(GL_ARRAY_BUFFER, 0);
  return f->glGetError() == GL_NO_ERROR ? D3D_OK : E_FAIL;
}

}  // namespace halvorine::platform::gl
