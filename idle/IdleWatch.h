#pragma once
// When to start the screen saver, from what the session reports: the user
// went idle for the set time, came back, an inhibitor (a video player, a
// presentation) was taken or released, a run ended. One run per idle spell:
// a run that ends without the user coming back (it failed, it was stopped)
// is not started again until the user has been active and idle again.
namespace halvorine {

class IdleWatch {
 public:
  enum class Action { kNothing, kStartRun };

  Action OnIdle();
  Action OnActive();
  Action OnInhibited(bool inhibited);
  Action OnRunStarted();
  Action OnRunEnded();

  bool Idle() const { return idle_; }
  bool Inhibited() const { return inhibited_; }
  bool Running() const { return running_; }

 private:
  Action Decide();

  bool idle_ = false;
  bool inhibited_ = false;
  bool running_ = false;
  bool ran_this_spell_ = false;
};

}  // namespace halvorine
