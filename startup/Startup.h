#pragma once
#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace halvorine {

enum class StartMode { kPreview, kSettings, kNothing, kFullScreen };

// The mode the switch selects: the first two characters of the trimmed,
// upper-cased arguments.
StartMode ModeOf(const std::string& command_line);
// The preview's host window: the number read from the fourth character of
// the trimmed, upper-cased arguments on. Raises "Overflow" beyond 32 bits.
std::int32_t HostWindowOf(const std::string& command_line);

// The full-screen start: the system's screen-saver activation off, the
// pointer hidden and parked in the bottom-right corner, then the viewer
// (or, under a screen-saver host, the viewer in the host's window alone).
void StartFullScreen(platform::Platform& platform);

// The program's entry point: makes sure the settings exist (writing the
// first-run defaults when needed), then starts the mode the switch asks for.
void Main(platform::Platform& platform);

}  // namespace halvorine
