#pragma once
// The user's idle time on GNOME's Wayland session, which offers no Wayland
// idle protocol: Mutter's idle monitor on the session bus
// (org.gnome.Mutter.IdleMonitor). An idle watch fires when the user has
// been idle for the limit; a one-shot user-active watch, set then, fires at
// the next input. Its signals wake a pipe, so the caller waits on a
// descriptor as for the other monitors.
#include <chrono>
#include <memory>
#include <string>

#include "platform/linux/idle/IdleMonitor.h"

namespace halvorine::platform {

class MutterIdleMonitor final : public IdleMonitor {
 public:
  // Nothing (and why in `error`) when the session bus has no Mutter.
  static std::unique_ptr<MutterIdleMonitor> Open(std::chrono::milliseconds limit, std::string* error);
  ~MutterIdleMonitor() override;

  int ConnectionFd() const override;
  std::vector<Event> TakeEvents() override;
  bool IdleNow() override;
  bool Connected() const override;
  std::string Source() const override { return "Mutter's idle monitor (org.gnome.Mutter.IdleMonitor)"; }

  class Watches;

 private:
  explicit MutterIdleMonitor(std::unique_ptr<Watches> watches);
  std::unique_ptr<Watches> watches_;
};

}  // namespace halvorine::platform
