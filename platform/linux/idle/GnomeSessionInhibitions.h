#pragma once
// GNOME's idle inhibitions: programs ask the session manager
// (org.gnome.SessionManager, directly or through the desktop portal) not to
// let the session go idle. Its IsInhibited(8) says whether any such
// inhibition is held; InhibitorAdded and InhibitorRemoved say when to ask
// again.
#include <functional>
#include <memory>

namespace halvorine::platform {

class GnomeSessionInhibitions {
 public:
  using Changed = std::function<void(bool inhibited)>;
  // Nothing when the session bus has no GNOME session manager.
  static std::unique_ptr<GnomeSessionInhibitions> Watch(Changed changed);
  ~GnomeSessionInhibitions();
  bool Inhibited();

  class Receiver;

 private:
  explicit GnomeSessionInhibitions(std::unique_ptr<Receiver> receiver);
  std::unique_ptr<Receiver> receiver_;
};

}  // namespace halvorine::platform
