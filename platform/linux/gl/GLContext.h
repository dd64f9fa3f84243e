#pragma once
// The OpenGL context a device draws with, shared by the device and every
// texture and mesh made for it, so that it outlives them all.
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <memory>

class QWindow;

namespace halvorine::platform::gl {

struct GLContext {
  std::unique_ptr<QOpenGLContext> context;
  QOpenGLFunctions_2_1* f = nullptr;
  QWindow* window = nullptr;
  bool MakeCurrent();
};

}  // namespace halvorine::platform::gl
