// Netpbm pictures in their binary forms: PGM (P5, grey) and PPM (P6, colour),
// 8 or 16 bits a sample. The whole raster must be there.
#include <cstring>
#include <vector>

#include "pictures/PictureDecoders.h"

namespace halvorine::pictures {
namespace {

bool Fail(std::string* error, const char* why) {
  *error = std::string("bad PGM/PPM file: ") + why;
  return false;
}

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The next header number, past white space and comments; false when there is none.
bool ReadNumber(const std::string& b, std::size_t* at, std::uint64_t* value) {
  while (*at < b.size()) {
    if (Space(b[*at])) {
      ++*at;
    } else if (b[*at] == '#') {
      while (*at < b.size() && b[*at] != '\n' && b[*at] != '\r') ++*at;
    } else {
      break;
    }
  }
  if (*at >= b.size() || b[*at] < '0' || b[*at] > '9') return false;
  *value = 0;
  while (*at < b.size() && b[*at] >= '0' && b[*at] <= '9') {
    *value = *value * 10 + static_cast<unsigned>(b[*at] - '0');
    if (*value > 0xFFFFFFFFu) return false;
    ++*at;
  }
  return true;
}

}  // namespace

bool LooksLikePnm(const std::string& b) {
  return b.size() >= 3 && b[0] == 'P' && (b[1] == '5' || b[1] == '6') && Space(b[2]);
}

bool DecodePnm(const std::string& bytes, RowSink& sink, std::string* error) {
  if (!LooksLikePnm(bytes)) return Fail(error, "no header");
  const bool colour = bytes[1] == '6';
  std::size_t at = 2;
  std::uint64_t width = 0, height = 0, maxval = 0;
  if (!ReadNumber(bytes, &at, &width) || !ReadNumber(bytes, &at, &height) || !ReadNumber(bytes, &at, &maxval))
    return Fail(error, "truncated header");
  if (at >= bytes.size() || !Space(bytes[at])) return Fail(error, "no raster");
  ++at;  // one white-space character ends the header
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return Fail(error, "no pixels");
  if (maxval == 0 || maxval > 65535) return Fail(error, "bad sample range");
  if (width * height > kMaxBitmapPixels) return Fail(error, "too many pixels");
  const std::uint64_t sample_bytes = maxval > 255 ? 2 : 1, channels = colour ? 3 : 1;
  const std::uint64_t row_bytes = width * channels * sample_bytes;
  if (row_bytes * height > bytes.size() - at) return Fail(error, "truncated raster");
  std::string sink_error;
  if (!sink.Begin(static_cast<int>(width), static_cast<int>(height), 1, &sink_error)) {
    *error = sink_error;
    return false;
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  for (std::uint64_t y = 0; y < height; ++y, data += row_bytes) {
    const unsigned char* p = data;
    for (std::uint64_t x = 0; x < width; ++x) {
      std::uint8_t c[3];
      for (std::uint64_t k = 0; k < channels; ++k, p += sample_bytes) {
        const std::uint32_t sample = sample_bytes == 2 ? (p[0] << 8 | p[1]) : p[0];
        c[k] = static_cast<std::uint8_t>((std::min<std::uint64_t>(sample, maxval) * 255 + maxval / 2) / maxval);
      }
      std::uint8_t* out = &row[static_cast<std::size_t>(x) * 4];
      out[0] = c[0], out[1] = colour ? c[1] : c[0], out[2] = colour ? c[2] : c[0], out[3] = 255;
    }
    sink.Row(row.data());
  }
  return true;
}

}  // namespace halvorine::pictures
