// The background music on Windows: DirectShow's filter graph manager, seen
// through its control, audio and position interfaces. The graph lives on a
// thread of its own (ComThread): made, used and released there, whichever
// thread starts, loops or stops the music.
#include <windows.h>
#include <dshow.h>
#include <mmsystem.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/media/DirectShowPlayer.h"
#include "platform/windows/media/ComThread.h"

namespace halvorine::platform {
namespace {

template <typename T>
void Release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

std::wstring Wide(const std::string& text) {
  int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return {};
  std::vector<wchar_t> wide(static_cast<std::size_t>(length));
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  return wide.data();
}

// A local file that is there: RenderFile would also take an address and
// fetch it, which the music setting must never make it do.
bool IsLocalFile(const std::string& path) {
  if (path.empty() || path.find("://") != std::string::npos) return false;
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The graph and its roles, touched only on the graph's thread.
class FilterGraph final : public MediaGraph {
 public:
  explicit FilterGraph(IGraphBuilder* graph) : graph_(graph) {
    graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_));
    graph_->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio_));
    graph_->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position_));
  }
  ~FilterGraph() override {
    if (control_) control_->Stop();
    Release(position_);
    Release(audio_);
    Release(control_);
    Release(graph_);
  }

  bool RenderFile(const std::string& path) override {
    if (!IsLocalFile(path)) return false;
    std::wstring wide = Wide(path);
    return !wide.empty() && SUCCEEDED(graph_->RenderFile(wide.c_str(), nullptr));
  }
  bool Run() override {
    running_ = control_ && SUCCEEDED(control_->Run());
    return running_;
  }
  bool Stop() override {
    running_ = false;
    return control_ && SUCCEEDED(control_->Stop());
  }

  bool PutVolume(long volume) override { return audio_ && SUCCEEDED(audio_->put_Volume(volume)); }
  bool PutBalance(long balance) override { return audio_ && SUCCEEDED(audio_->put_Balance(balance)); }

  bool GetDuration(double* seconds) override {
    REFTIME value = 0;
    if (!position_ || !seconds || FAILED(position_->get_Duration(&value))) return false;
    *seconds = value;
    return true;
  }
  bool GetCurrentPosition(double* seconds) override {
    REFTIME value = 0;
    if (!position_ || !seconds || FAILED(position_->get_CurrentPosition(&value))) return false;
    // Just after a restart from the end Wine's graph still reports the end
    // until the stream flows again: the position is then the one asked for.
    if (restarted_from_ && value == *restarted_from_) {
      *seconds = restarted_to_;
      return true;
    }
    restarted_from_.reset();
    *seconds = value;
    return true;
  }
  bool PutCurrentPosition(double seconds) override {
    if (!position_) return false;
    // A running graph that has played to its end is stopped for the seek
    // and run again: Wine's graph otherwise plays the stream again but goes
    // on reporting the end as its position, so the next loop check would
    // seek again at once. On Windows the result is the same restart.
    REFTIME duration = 0, now = 0;
    const bool ended = running_ && SUCCEEDED(position_->get_Duration(&duration)) &&
                       SUCCEEDED(position_->get_CurrentPosition(&now)) && now == duration;
    if (ended && FAILED(control_->Stop())) return false;
    if (FAILED(position_->put_CurrentPosition(seconds))) return false;
    if (!ended) return true;
    restarted_from_ = now;
    restarted_to_ = seconds;
    return SUCCEEDED(control_->Run());
  }
  bool PutRate(double rate) override { return position_ && SUCCEEDED(position_->put_Rate(rate)); }

 private:
  IGraphBuilder* graph_ = nullptr;
  IMediaControl* control_ = nullptr;
  IBasicAudio* audio_ = nullptr;
  IMediaPosition* position_ = nullptr;
  bool running_ = false;
  std::optional<REFTIME> restarted_from_;
  REFTIME restarted_to_ = 0;
};

// Hands every call to the graph's thread and waits for its answer.
class DirectShowMediaGraph final : public MediaGraph {
 public:
  DirectShowMediaGraph(std::unique_ptr<ComThread> thread, std::unique_ptr<FilterGraph> graph)
      : thread_(std::move(thread)), graph_(std::move(graph)) {}
  ~DirectShowMediaGraph() override {
    thread_->Run([this] { graph_.reset(); });
    thread_.reset();  // the thread leaves its apartment and ends
  }

  bool RenderFile(const std::string& path) override {
    return thread_->Run([&] { return graph_->RenderFile(path); });
  }
  bool Run() override {
    return thread_->Run([&] { return graph_->Run(); });
  }
  bool Stop() override {
    return thread_->Run([&] { return graph_->Stop(); });
  }
  bool PutVolume(long volume) override {
    return thread_->Run([&] { return graph_->PutVolume(volume); });
  }
  bool PutBalance(long balance) override {
    return thread_->Run([&] { return graph_->PutBalance(balance); });
  }
  bool GetDuration(double* seconds) override {
    return thread_->Run([&] { return graph_->GetDuration(seconds); });
  }
  bool GetCurrentPosition(double* seconds) override {
    return thread_->Run([&] { return graph_->GetCurrentPosition(seconds); });
  }
  bool PutCurrentPosition(double seconds) override {
    return thread_->Run([&] { return graph_->PutCurrentPosition(seconds); });
  }
  bool PutRate(double rate) override {
    return thread_->Run([&] { return graph_->PutRate(rate); });
  }

 private:
  std::unique_ptr<ComThread> thread_;
  std::unique_ptr<FilterGraph> graph_;
};

}  // namespace

std::shared_ptr<MediaGraph> DirectShowPlayer::CreateMediaGraph() {
  auto thread = std::make_unique<ComThread>();
  std::unique_ptr<FilterGraph> graph = thread->Run([]() -> std::unique_ptr<FilterGraph> {
    IGraphBuilder* builder = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&builder))) ||
        !builder)
      return nullptr;
    return std::make_unique<FilterGraph>(builder);
  });
  if (!graph) return nullptr;
  return std::make_shared<DirectShowMediaGraph>(std::move(thread), std::move(graph));
}

// Windows plays through its wave-out devices (DirectSound sits on them too).
bool DirectShowPlayer::SoundOutputAvailable() { return waveOutGetNumDevs() > 0; }

}  // namespace halvorine::platform
