#pragma once
// The user's idle time on an X11 session, from the X server's IDLETIME
// counter (SYNC extension): two alarms, one when the idle time reaches the
// limit, one when input resets it. The server sends both as events, so the
// caller sleeps on the connection and never polls.
// Kept apart from Qt's headers: Xlib's macros clash with them.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/idle/IdleMonitor.h"

namespace halvorine::platform {

class X11IdleMonitor final : public IdleMonitor {
 public:
  // A connection of its own to $DISPLAY; nothing (and why in `error`) when
  // there is no display or the server has no IDLETIME counter.
  static std::unique_ptr<X11IdleMonitor> Open(std::chrono::milliseconds limit, std::string* error);
  ~X11IdleMonitor() override;
  X11IdleMonitor(const X11IdleMonitor&) = delete;
  X11IdleMonitor& operator=(const X11IdleMonitor&) = delete;

  int ConnectionFd() const override;
  std::vector<Event> TakeEvents() override;
  bool IdleNow() override;
  bool Connected() const override;
  std::string Source() const override { return "the X server's idle time (IDLETIME)"; }
  // Whether an xscreensaver daemon serves this display (it marks a window
  // of its own with _SCREENSAVER_VERSION).
  bool XScreenSaverRuns();

 private:
  struct State;
  explicit X11IdleMonitor(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace halvorine::platform
