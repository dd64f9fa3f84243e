// WebP through libwebp (lossy, lossless, with alpha; the first frame of an
// animation is not read): decoded whole within the memory budget, alpha
// laid over white.
#include <webp/decode.h>

#include <vector>

#include "pictures/PictureDecoders.h"

namespace halvorine::pictures {

bool LooksLikeWebp(const std::string& b) {
  return b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WEBP") == 0;
}

bool DecodeWebp(const std::string& bytes, RowSink& sink, std::string* error) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  WebPBitstreamFeatures features;
  if (!LooksLikeWebp(bytes) || WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) {
    *error = "bad WebP file";
    return false;
  }
  const std::uint64_t width = static_cast<std::uint64_t>(features.width), height = static_cast<std::uint64_t>(features.height);
  if (features.has_animation) {
    *error = "animated WebP pictures are not read";
    return false;
  }
  if (width == 0 || height == 0 || width * height > kMaxBitmapPixels || width * height * 4 > kPictureMemoryBudget) {
    *error = "bad WebP file: too many pixels";
    return false;
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
  const int stride = static_cast<int>(width * 4);
  if (!WebPDecodeRGBAInto(data, bytes.size(), pixels.data(), pixels.size(), stride)) {
    *error = "bad WebP file: damaged data";
    return false;
  }
  std::string sink_error;
  if (!sink.Begin(static_cast<int>(width), static_cast<int>(height), 1, &sink_error)) {
    *error = sink_error;
    return false;
  }
  for (std::uint64_t y = 0; y < height; ++y) {
    std::uint8_t* row = &pixels[static_cast<std::size_t>(y * width * 4)];
    for (std::uint64_t x = 0; x < width; ++x) OverWhite(row + x * 4);
    sink.Row(row);
  }
  return true;
}

}  // namespace halvorine::pictures
