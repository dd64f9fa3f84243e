#pragma once
// A desktop's own record of idle inhibitions, on the session bus: programs
// (video players, presentations) ask the desktop, directly or through the
// desktop portal, not to let the session go idle, and the desktop's own
// screen locker honours them. GNOME keeps them in its session manager
// (IsInhibited(8): idle; InhibitorAdded and InhibitorRemoved say when to
// ask again); KDE Plasma in its power management's policy agent, which
// Plasma's screen locker asks with HasInhibition(5) (changing the screen's
// settings or interrupting the session) whenever InhibitionsChanged comes.
#include <functional>
#include <memory>
#include <string>

namespace halvorine::platform {

class DesktopInhibitions {
 public:
  using Changed = std::function<void(bool inhibited)>;
  // The first desktop's service found on the session bus; nothing when it
  // has none.
  static std::unique_ptr<DesktopInhibitions> Watch(Changed changed);
  ~DesktopInhibitions();
  bool Inhibited();
  // Whose inhibitions, in words: "the GNOME session's idle inhibitors".
  std::string Name() const;

  class Receiver;

 private:
  explicit DesktopInhibitions(std::unique_ptr<Receiver> receiver);
  std::unique_ptr<Receiver> receiver_;
};

}  // namespace halvorine::platform
