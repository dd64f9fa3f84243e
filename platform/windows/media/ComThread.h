#pragma once
// A thread in a COM apartment of its own that runs the calls handed to it,
// one after another. A COM object made on it is used and released on it
// alone, whichever thread asks: the threads that start, loop and stop the
// music never enter COM for it. Leaves its apartment when it ends.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace halvorine::platform {

class ComThread {
 public:
  ComThread();
  // Runs what was handed in before, leaves the apartment, ends the thread.
  ~ComThread();
  ComThread(const ComThread&) = delete;
  ComThread& operator=(const ComThread&) = delete;

  // Runs the call on the thread and waits for its result.
  template <typename Call>
  auto Run(Call call) -> decltype(call()) {
    std::packaged_task<decltype(call())()> task(std::move(call));
    auto result = task.get_future();
    Post([&task] { task(); });
    return result.get();
  }

 private:
  void Post(std::function<void()> call);
  void Serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> calls_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace halvorine::platform
