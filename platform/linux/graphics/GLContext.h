#pragma once
// The OpenGL context a device draws with, shared by the device and every
// texture and mesh made for it, so that it outlives them all.
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <memory>

class QWindow;

namespace halvorine::platform::gl {

class GLUploader;

struct GLContext {
  GLContext();
  ~GLContext();  // the uploader first, while the context it shares with is there
  std::unique_ptr<QOpenGLContext> context;
  QOpenGLFunctions_2_1* f = nullptr;
  QWindow* window = nullptr;
  // Makes textures beside the drawing (null where sharing a context fails).
  std::unique_ptr<GLUploader> uploader;
  bool MakeCurrent();
};

}  // namespace halvorine::platform::gl
