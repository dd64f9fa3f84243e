#include "platform/linux/gl/GLResources.h"

#include <algorithm>
#include <numeric>

#include "platform/linux/gl/GLDevice.h"

namespace halvorine::platform::gl {

using namespace d3d;

GLTexture::GLTexture(std::shared_ptr<GLContext> context, const std::vector<const Image*>& levels)
    : context_(std::move(context)) {
  if (levels.empty() || !context_->MakeCurrent()) return;
  QOpenGLFunctions_2_1* f = context_->f;
  width_ = static_cast<std::uint32_t>(levels[0]->width);
  height_ = static_cast<std::uint32_t>(levels[0]->height);
  levels_ = static_cast<std::uint32_t>(levels.size());
  f->glGenTextures(1, &id_);
  f->glBindTexture(GL_TEXTURE_2D, id_);
  f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (std::size_t level = 0; level < levels.size(); ++level)
    f->glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, levels[level]->width, levels[level]->height, 0,
                    GL_RGBA, GL_UNSIGNED_BYTE, levels[level]->rgba.data());
  f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size() - 1));
  // Direct3D's default addressing: the texture repeats.
  f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  if (f->glGetError() != GL_NO_ERROR) {  // out of memory, most likely
    f->glDeleteTextures(1, &id_);
    id_ = 0;
  }
}

GLTexture::~GLTexture() {
  if (id_ && context_->MakeCurrent()) context_->f->glDeleteTextures(1, &id_);
}

GLMesh::GLMesh(GLDevice* device, std::shared_ptr<GLContext> context, const XMeshData& data)
    : device_(device), context_(std::move(context)) {
  if (!context_->MakeCurrent()) return;
  // Triangles sorted by material, so that each subset is one draw call.
  std::vector<std::size_t> order(data.attributes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return data.attributes[a] < data.attributes[b]; });
  std::vector<XVertex> corners;
  corners.reserve(data.corners.size());
  for (std::size_t t : order) {
    auto& range = subsets_[data.attributes[t]];
    if (range.second == 0) range.first = static_cast<int>(corners.size());
    range.second += 3;
    corners.insert(corners.end(), data.corners.begin() + static_cast<std::ptrdiff_t>(3 * t),
                   data.corners.begin() + static_cast<std::ptrdiff_t>(3 * t + 3));
  }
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
