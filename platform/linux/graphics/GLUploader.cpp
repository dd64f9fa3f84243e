#include "platform/linux/graphics/GLUploader.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <algorithm>

#include "platform/ThreadPriority.h"
#include "platform/linux/graphics/GLContext.h"
#include "platform/linux/graphics/GLResources.h"

namespace halvorine::platform::gl {

GLContext::GLContext() = default;
GLContext::~GLContext() { uploader.reset(); }

std::unique_ptr<GLUploader> GLUploader::Create(GLContext& device, bool urgent_first) {
  std::unique_ptr<GLUploader> uploader(new GLUploader());
  uploader->urgent_first_ = urgent_first;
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
  uploader->start();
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

namespace {
// Spares kept of a size nobody reserved: a panorama's worth.
constexpr std::size_t kSparesKept = 4;
}  // namespace

unsigned GLUploader::TakeSpare(std::uint32_t width, std::uint32_t height) {
  auto it = spares_.find({width, height});
  if (it == spares_.end()) return 0;
  unsigned id = it->second;
  spares_.erase(it);
  return id;
}

void GLUploader::KeepSpare(QOpenGLFunctions_2_1* f, std::uint32_t width, std::uint32_t height, unsigned id) {
  auto limit = spare_limit_.find({width, height});
  if (spares_.count({width, height}) >= (limit == spare_limit_.end() ? kSparesKept : limit->second)) {
    f->glDeleteTextures(1, &id);
    return;
  }
  spares_.emplace(std::pair{width, height}, id);
}

void GLUploader::Reserve(std::uint32_t width, std::uint32_t height, int count) {
  if (count <= 0) return;
  Post([this, width, height, count](QOpenGLFunctions_2_1*) {
    std::size_t& limit = spare_limit_.try_emplace({width, height}, kSparesKept).first->second;
    limit = std::max(limit, static_cast<std::size_t>(count));
  });
  for (int i = 0; i < count; ++i) {
    // One storage a job, so that a texture waited for waits for one at most.
    Post([this, width, height](QOpenGLFunctions_2_1* f) {
      if (unsigned id = NewTextureStorage(f, width, height, nullptr)) spares_.emplace(std::pair{width, height}, id);
      f->glFinish();
    });
  }
}

void GLUploader::run() {
  bool lowered = false;
  auto lower = [&] {
    platform::LowerThisThreadsPriority();
    lowered = true;
  };
  if (!urgent_first_) lower();
  context_->makeCurrent(surface_.get());
  QOpenGLFunctions_2_1* f = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context_.get());
  for (;;) {
    std::function<void(QOpenGLFunctions_2_1*)> job;
    bool dropped = false;
    {
      std::unique_lock lock(mutex_);
      // What it was given first is done (the first frame has it): from now
      // on below the drawing.
      if (!lowered && done_ > 0 && jobs_.empty()) lower();
      changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) break;  // stopping, with nothing left to do
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Once stopping, what is still queued is not done (nobody will draw
      // with it), only let go: here, with this thread's context current.
      dropped = stopping_;
    }
    if (f && !dropped) job(f);
    job = nullptr;  // what it held (a picture's pixels, a texture) goes here
    {
      std::lock_guard lock(mutex_);
      ++done_;
    }
    changed_.notify_all();
  }
  for (auto& [size, id] : spares_)
    if (f) f->glDeleteTextures(1, &id);
  spares_.clear();
  context_->doneCurrent();
  context_->moveToThread(home_);  // to be deleted where it was made
}

}  // namespace halvorine::platform::gl
