#pragma once
// Pictures for textures: JPEG and BMP files decoded to 8-bit RGBA, resampled
// with a linear filter, and their chains of mip levels.
#include <cstdint>
#include <string>
#include <vector>

namespace halvorine::d3d {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // row by row from the top, 4 bytes a pixel
};

// Files larger than this, or pictures claiming more pixels, are refused
// before anything large is allocated.
inline constexpr std::uint64_t kMaxPictureFileBytes = 256ull << 20;
inline constexpr std::uint64_t kMaxPicturePixels = 150'000'000;

// Decodes a JPEG or BMP file, upright (EXIF orientation applied). A JPEG
// is decoded straight at the smallest of its DCT scales that still gives at
// least want_width x want_height, so a large photo is never decoded at full
// size for a small texture. False, with a reason, when it cannot be read.
bool DecodePicture(const std::string& path, int want_width, int want_height, Image* image, std::string* error);
bool DecodePictureBytes(const std::string& bytes, int want_width, int want_height, Image* image,
                        std::string* error);

// The picture resampled to exactly width x height: bilinear, after halving
// with a box filter while the picture is still twice the size or more.
Image Resample(const Image& source, int width, int height);

// The levels below `top`, each half the size of the one above (2 x 2 box
// filter), down to 1 x 1.
std::vector<Image> MipChain(const Image& top);

}  // namespace halvorine::d3d
