#pragma once
// Textures made beside the drawing: on a thread of its own, with a context
// of its own that shares the device's textures. Software GL takes tens of
// milliseconds just to give a 4096 x 4096 texture its memory (the pages'
// first touch); done here, that never stops a frame.
#include <QThread>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFunctions_2_1;

namespace halvorine::platform::gl {

struct GLContext;

class GLUploader final : public QThread {
 public:
  // On the thread the device draws on, with its context current there.
  // The uploader works below the drawing's priority, as the picture workers
  // do; with `urgent_first`, only once it has done what it is given first:
  // the first frame waits for that, and a drawing thread waiting on a
  // lower-priority one stalls for as long as other programs keep the
  // processors busy.
  static std::unique_ptr<GLUploader> Create(GLContext& device, bool urgent_first = false);
  // Stops after the job under way: what is still queued is dropped, released
  // on its own thread (a texture it held is deleted with its context current).
  ~GLUploader() override;

  // Runs `job` on the uploader's thread, with its context current and its
  // functions.
  void Post(std::function<void(QOpenGLFunctions_2_1*)> job);
  // Waits until every job posted so far has run.
  void Drain();

  // Storage of textures let go of, kept for the next texture of the same
  // size: making storage anew takes the driver's lock that drawing needs
  // for as long as it writes the storage through (40 ms at 4096 x 4096),
  // while writing texels into storage that is there does not stop a frame.
  // On the uploader's thread only (in jobs).
  unsigned TakeSpare(std::uint32_t width, std::uint32_t height);
  void KeepSpare(QOpenGLFunctions_2_1* f, std::uint32_t width, std::uint32_t height, unsigned id);
  // Posts the making of `count` spare storages of that size.
  void Reserve(std::uint32_t width, std::uint32_t height, int count);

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
  bool urgent_first_ = false;
  std::multimap<std::pair<std::uint32_t, std::uint32_t>, unsigned> spares_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> spare_limit_;
};

}  // namespace halvorine::platform::gl
