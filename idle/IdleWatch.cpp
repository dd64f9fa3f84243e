#include "idle/IdleWatch.h"

namespace halvorine {

IdleWatch::Action IdleWatch::OnIdle() {
  idle_ = true;
  return Decide();
}

IdleWatch::Action IdleWatch::OnActive() {
  idle_ = false;
  ran_this_spell_ = false;
  return Action::kNothing;
}

IdleWatch::Action IdleWatch::OnInhibited(bool inhibited) {
  inhibited_ = inhibited;
  // Released while the user is still away: the idle time has passed, start now.
  return Decide();
}

IdleWatch::Action IdleWatch::OnRunStarted() {
  running_ = true;
  ran_this_spell_ = true;
  return Action::kNothing;
}

IdleWatch::Action IdleWatch::OnRunEnded() {
  running_ = false;
  return Action::kNothing;
}

IdleWatch::Action IdleWatch::Decide() {
  if (idle_ && !inhibited_ && !running_ && !ran_this_spell_) return Action::kStartRun;
  return Action::kNothing;
}

}  // namespace halvorine
