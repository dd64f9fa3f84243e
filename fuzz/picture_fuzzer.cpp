// Picture decoding from bytes (JPEG, BMP, PNG, WebP, PGM/PPM, TGA: the
// content decides), the way the viewer asks for textures: straight to a
// size, shrinking and enlarging.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pictures/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  halvorine::pictures::Image image;
  std::string error;
  if (halvorine::pictures::DecodePictureBytesToSize(bytes, 64, 64, &image, &error) &&
      image.rgba.size() != 64u * 64u * 4u)
    __builtin_trap();
  halvorine::pictures::DecodePictureBytesToSize(bytes, 300, 7, &image, &error);
  return 0;
}
