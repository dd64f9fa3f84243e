#pragma once
// Whole numbers as files store them: `count` bytes (1 to 8) from `at`, the
// most significant first (big-endian) or last (little-endian). The caller
// has checked that the bytes are there.
#include <cstdint>
#include <string_view>

namespace halvorine::numbers {

inline std::uint64_t BigEndian(std::string_view bytes, std::uint64_t at, int count) {
  std::uint64_t v = 0;
  for (int i = 0; i < count; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::uint64_t>(i)]);
  return v;
}

inline std::uint64_t LittleEndian(std::string_view bytes, std::uint64_t at, int count) {
  std::uint64_t v = 0;
  for (int i = count - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::uint64_t>(i)]);
  return v;
}

}  // namespace halvorine::numbers
