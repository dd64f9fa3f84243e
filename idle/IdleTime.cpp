#include "idle/IdleTime.h"

#include <cstdint>

#include "settings/SettingsSchema.h"

namespace halvorine {

std::optional<std::chrono::seconds> ParseIdleTime(std::string_view text) {
  bool seconds = !text.empty() && (text.back() == 's' || text.back() == 'S');
  if (seconds) text.remove_suffix(1);
  if (text.empty() || text.size() > 6) return std::nullopt;
  std::int64_t count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count * 10 + (c - '0');
  }
  auto time = seconds ? std::chrono::seconds(count) : std::chrono::minutes(count);
  if (time > kLongestIdleTime) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::seconds>(time);
}

std::optional<std::chrono::seconds> ReadIdleTime(platform::Registry& store, std::string* error) {
  std::string text = ReadSettingText(store, kIdleMinutes);
  if (text.empty()) return kDefaultIdleTime;
  // The setting counts minutes only.
  if (text.back() != 's' && text.back() != 'S') {
    if (auto time = ParseIdleTime(text)) return time;
  }
  if (error) *error = "the setting " + std::string(kIdleMinutes) + " holds \"" + text + "\", not a number of minutes from 0 to 1440";
  return std::nullopt;
}

}  // namespace halvorine
