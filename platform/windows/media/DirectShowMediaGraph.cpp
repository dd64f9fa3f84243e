// The background music on Windows: DirectShow's filter graph manager, seen
// through its control, audio and position interfaces.
#include <windows.h>
#include <dshow.h>

#include <string>
#include <vector>

#include "platform/MediaGraph.h"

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

class DirectShowMediaGraph final : public MediaGraph {
 public:
  explicit DirectShowMediaGraph(IGraphBuilder* graph) : graph_(graph) {
    graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_));
    graph_->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio_));
    graph_->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position_));
  }
  ~DirectShowMediaGraph() override {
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
  bool Run() override { return control_ && SUCCEEDED(control_->Run()); }
  bool Stop() override { return control_ && SUCCEEDED(control_->Stop()); }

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
    *seconds = value;
    return true;
  }
  bool PutCurrentPosition(double seconds) override {
    return position_ && SUCCEEDED(position_->put_CurrentPosition(seconds));
  }
  bool PutRate(double rate) override { return position_ && SUCCEEDED(position_->put_Rate(rate)); }

 private:
  IGraphBuilder* graph_ = nullptr;
  IMediaControl* control_ = nullptr;
  IBasicAudio* audio_ = nullptr;
  IMediaPosition* position_ = nullptr;
};

}  // namespace

std::shared_ptr<MediaGraph> CreateMediaGraph() {
  // The graph lives in this thread's apartment (once per thread; later calls
  // only count).
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IGraphBuilder* graph = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&graph))) ||
      !graph)
    return nullptr;
  return std::make_shared<DirectShowMediaGraph>(graph);
}

}  // namespace halvorine::platform
