#pragma once
// How long the user must be idle before the screen saver starts: the
// IdleMinutes setting (default 10 minutes, 0 for never), or the idle
// program's --after TIME, in minutes ("10") or seconds ("20s").
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace halvorine {

inline constexpr const char* kIdleMinutes = "IdleMinutes";
inline constexpr std::chrono::seconds kDefaultIdleTime = std::chrono::minutes(10);
// Longer than a day would be no screen saver at all; the idle monitors also
// count in 32-bit milliseconds.
inline constexpr std::chrono::seconds kLongestIdleTime = std::chrono::hours(24);

// A whole number of minutes, or of seconds with an "s" suffix; zero means
// never. Nothing for anything else (signs, fractions, spaces, over a day).
std::optional<std::chrono::seconds> ParseIdleTime(std::string_view text);

// The setting, the default when it is absent; nothing (and the reason in
// `error`) when it holds something else.
std::optional<std::chrono::seconds> ReadIdleTime(platform::Registry& store, std::string* error);

}  // namespace halvorine
