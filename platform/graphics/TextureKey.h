#pragma once
#include <cstdint>
#include <string>

namespace halvorine::d3d {

// A picture file and the texture size it is wanted at.
struct TextureKey {
  std::string path;
  std::int32_t width = 0, height = 0;
  auto operator<=>(const TextureKey&) const = default;
};

// How far a texture prepared ahead of need has got. Out of memory is not a
// failed picture: the run cannot go on past it.
enum class PreparationState { kPending, kReady, kFailed, kOutOfMemory };

}  // namespace halvorine::d3d
