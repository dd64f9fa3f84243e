#pragma once
// Textures made beside the drawing: on a thread of its own, with a context
// of its own that shares the device's textures. Software GL takes tens of
// milliseconds just to give a 4096 x 4096 texture its memory (the pages'
// first touch); done here, that never stops a frame.
#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFunctions_2_1;

namespace halvorine::platform::gl {

struct GLContext;

class GLUploader final : public QThread {
 public:
  // On the thread the device draws on, with its context current there.
  static std::unique_ptr<GLUploader> Create(GLContext& device);
  ~GLUploader() override;  // does what it was given, then stops

  // Runs `job` on the uploader's thread, with its context current and its
  // functions.
  void Post(std::function<void(QOpenGLFunctions_2_1*)> job);
  // Waits until every job posted so far has run.
  void Drain();

 protected:
  void run() override;

 private:
  GLUploader() = default;
  std::unique_ptr<QOffscreenSurface> surface_;
  std::unique_ptr<QOpenGLContext> context_;
  QThread* home_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void(QOpenGLFunctions_2_1*)>> jobs_;
  std::size_t posted_ = 0, done_ = 0;
  bool stopping_ = false;
};

}  // namespace halvorine::platform::gl
