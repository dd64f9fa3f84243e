// Picture decoding from bytes (JPEG, BMP, PNG, WebP, PGM/PPM, TGA: the
// content decides), the way the viewer asks for textures: straight to a
// size, shrinking and enlarging.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pictures/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // One decode an input, to a size the input's length picks: a small
  // square, or a strip that enlarges one way and shrinks the other.
  const bool strip = size % 2 == 1;
  const int width = strip ? 300 : 64, height = strip ? 7 : 64;
  halvorine::pictures::Image image;
  std::string error;
  if (halvorine::pictures::DecodePictureBytesToSize(bytes, width, height, &image, &error) &&
      image.rgba.size() != static_cast<std::size_t>(width) * height * 4)
    __builtin_trap();
  return 0;
}
