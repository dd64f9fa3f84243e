#include "platform/linux/gl/GLUploader.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "platform/linux/gl/GLContext.h"

namespace halvorine::platform::gl {

GLContext::GLContext() = default;
GLContext::~GLContext() { uploader.reset(); }

std::unique_ptr<GLUploader> GLUploader::Create(GLContext& device) {
  std::unique_ptr<GLUploader> uploader(new GLUploader());
  uploader->home_ = QThread::currentThread();
  uploader->surface_ = std::make_unique<QOffscreenSurface>();
  uploader->surface_->setFormat(device.context->format());
  uploader->surface_->create();
  uploader->context_ = std::make_unique<QOpenGLContext>();
  uploader->context_->setFormat(device.context->format());
  uploader->context_->setShareContext(device.context.get());
  if (!uploader->surface_->isValid() || !uploader->context_->create() || !uploader->context_->shareContext())
    return nullptr;
  // Made current only on its own thread from now on.
  uploader->context_->moveToThread(uploader.get());
  uploader->start(QThread::LowPriority);
  return uploader;
}

GLUploader::~GLUploader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  wait();
}

void GLUploader::Post(std::function<void(QOpenGLFunctions_2_1*)> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    ++posted_;
  }
  changed_.notify_all();
}

void GLUploader::Drain() {
  std::unique_lock lock(mutex_);
  const std::size_t target = posted_;
  changed_.wait(lock, [&] { return done_ >= target; });
}

void GLUploader::run() {
#ifndef _WIN32
  // Below the drawing, as the picture workers are.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
  context_->makeCurrent(surface_.get());
  QOpenGLFunctions_2_1* f = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context_.get());
  for (;;) {
    std::function<void(QOpenGLFunctions_2_1*)> job;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) break;  // stopping, with nothing left to do
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    if (f) job(f);
    job = nullptr;  // what it held (a picture's pixels) goes here
    {
      std::lock_guard lock(mutex_);
      ++done_;
    }
    changed_.notify_all();
  }
  context_->doneCurrent();
  context_->moveToThread(home_);  // to be deleted where it was made
}

}  // namespace halvorine::platform::gl
