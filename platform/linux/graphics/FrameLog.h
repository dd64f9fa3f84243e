#pragma once
// For measurements only: HALVORINE_FRAME_LOG names a file that gets the time
// of every presentation, in nanoseconds of the monotonic clock, a line each
// (bench/frame_intervals.cpp reads it).

namespace halvorine::platform::gl {

// Called after each presentation; nothing without the variable.
void LogPresentation();

}  // namespace halvorine::platform::gl
