#include "viewer/ViewerInput.h"

#include <utility>

namespace halvorine {

void ViewerInput::Deliver(std::function<void()> handler) {
  if (frames_begun_)
    Guarded(handler);
  else
    early_.push_back(std::move(handler));
}

void ViewerInput::BeginEvents() {
  if (frames_begun_) return;
  frames_begun_ = true;
  for (auto& handler : std::exchange(early_, {})) Guarded(handler);
}

void ViewerInput::EndEvents() {
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void ViewerInput::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    if (!failure_) failure_ = std::current_exception();
  }
}

}  // namespace halvorine
