#pragma once
// What the session says of the user's idleness: a transition to idle once
// the user has been idle for the limit, and back to active at the next
// input. The caller waits on ConnectionFd and then takes the events: the
// session sends them, nothing is polled.
#include <string>
#include <vector>

namespace halvorine::platform {

class IdleMonitor {
 public:
  enum class Event { kIdle, kActive };

  virtual ~IdleMonitor() = default;
  virtual int ConnectionFd() const = 0;
  // The transitions that arrived, in order (reads everything pending).
  virtual std::vector<Event> TakeEvents() = 0;
  // Whether the user has been idle for the limit already, where the session
  // can tell at once (false where it only reports transitions). Answering
  // true may start the watch for the input that ends the spell, where the
  // session reports it only when asked to (Mutter's idle monitor).
  virtual bool IdleNow() = 0;
  // False once the session is gone (its display server ended).
  virtual bool Connected() const = 0;
  // What is watched, in words for the log.
  virtual std::string Source() const = 0;
};

}  // namespace halvorine::platform
