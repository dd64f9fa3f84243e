#include "platform/linux/graphics/GLPreparation.h"

#include <cstdlib>

namespace halvorine::platform::gl {
namespace {

// Smaller storage is made in a few milliseconds, within a frame's slack.
constexpr std::uint64_t kReservedFromBytes = 32u << 20;

}  // namespace

bool PreparationEnabled() {
  static const bool enabled = [] {
    const char* off = std::getenv("HALVORINE_NO_PREPARATION");
    return !(off && *off && *off != '0');
  }();
  return enabled;
}

bool WorthReserving(std::int32_t width, std::int32_t height) {
  return PreparationEnabled() && width > 0 && height > 0 &&
         static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 >= kReservedFromBytes;
}

}  // namespace halvorine::platform::gl
