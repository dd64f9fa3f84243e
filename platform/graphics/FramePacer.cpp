#include "platform/graphics/FramePacer.h"

#include <algorithm>
#include <thread>

namespace halvorine::d3d {

void FramePacer::AfterPresent(double refresh_hz) {
  const double rate = refresh_hz >= 20 ? refresh_hz : 60.0;
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  const Clock::time_point now = Clock::now();
  if (now < next_present_) {
    // The presentation did not wait for the display: wait out the rest of the frame.
    std::this_thread::sleep_for(next_present_ - now);
    next_present_ += period;
  } else {
    // A presentation that waited (or a slow frame): follow it.
    next_present_ = std::max(next_present_ + period, now + period / 2);
  }
}

}  // namespace halvorine::d3d
