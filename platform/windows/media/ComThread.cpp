#include "platform/windows/media/ComThread.h"

#include <windows.h>
#include <objbase.h>

namespace halvorine::platform {

ComThread::ComThread() : thread_([this] { Serve(); }) {}

ComThread::~ComThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void ComThread::Post(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
  }
  wake_.notify_one();
}

void ComThread::Serve() {
  // The multithreaded apartment: the filter graph is free-threaded, and a
  // thread that only waits for calls has no messages to pump.
  const bool entered = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  for (;;) {
    std::function<void()> call;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || !calls_.empty(); });
      if (calls_.empty()) break;  // ending, and nothing left to run
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    call();
  }
  if (entered) CoUninitialize();
}

}  // namespace halvorine::platform
