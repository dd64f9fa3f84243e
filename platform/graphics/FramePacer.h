#pragma once
// Presentation at the display's pace where presenting does not wait for
// the display's refresh (a software renderer, a virtual display): without
// it the frames would come as fast as they can be drawn, taking every core
// from the pictures' preparation and the music.
#include <chrono>

namespace halvorine::d3d {

class FramePacer {
 public:
  // After a presentation: waits out the rest of the refresh interval when
  // the presentation did not wait itself; follows a presentation that did
  // (or a slow frame). A rate below 20 Hz (unknown) counts as 60.
  void AfterPresent(double refresh_hz);

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point next_present_{};
};

}  // namespace halvorine::d3d
