#pragma once
// The user's idle time on a Wayland session, from the compositor: the
// ext-idle-notify-v1 protocol (KDE Plasma 5.27, recent wlroots
// compositors), else KDE's older org_kde_kwin_idle (sway 1.7). Either sends
// "idle" once the seat has had no input for the limit and "resumed" at the
// next input; compositors hold "idle" back while a window inhibits
// idleness (the idle-inhibit protocol).
#include <chrono>
#include <memory>
#include <string>

#include "platform/linux/idle/IdleMonitor.h"

namespace halvorine::platform {

class WaylandIdleMonitor final : public IdleMonitor {
 public:
  // Connects to $WAYLAND_DISPLAY; nothing (and why in `error`) when there
  // is no compositor or it offers neither protocol.
  static std::unique_ptr<WaylandIdleMonitor> Open(std::chrono::milliseconds limit, std::string* error);
  ~WaylandIdleMonitor() override;

  int ConnectionFd() const override;
  std::vector<Event> TakeEvents() override;
  bool IdleNow() override { return false; }  // the compositor reports transitions only
  bool Connected() const override;
  std::string Source() const override;

  struct State;

 private:
  explicit WaylandIdleMonitor(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace halvorine::platform
