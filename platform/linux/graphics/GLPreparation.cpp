#include "platform/linux/graphics/GLPreparation.h"

#include <cstdlib>

#include "platform/linux/graphics/GLUploader.h"

namespace halvorine::platform::gl {
namespace {

struct Reservation {
  std::uint32_t width = 0, height = 0;
  int count = 0;
};
Reservation g_reservation;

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

void ReserveTextures(std::int32_t width, std::int32_t height, int count) {
  if (!PreparationEnabled() || width <= 0 || height <= 0 || count <= 0) return;
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 < kReservedFromBytes) return;
  g_reservation = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), count};
}

bool ReservationPending() { return g_reservation.count > 0; }

bool PostReservation(GLUploader& uploader) {
  if (g_reservation.count <= 0) return false;
  uploader.Reserve(g_reservation.width, g_reservation.height, g_reservation.count);
  g_reservation = {};
  return true;
}

}  // namespace halvorine::platform::gl
