#include "platform/graphics/Picture.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/graphics/JpegDecoder.h"

namespace halvorine::d3d {
namespace {

// Halves a picture with a 2 x 2 box filter (an odd last row or column is
// averaged with itself).
Image Halve(const Image& s) {
  Image d;
  d.width = std::max(1, s.width / 2);
  d.height = std::max(1, s.height / 2);
  d.rgba.resize(static_cast<std::size_t>(d.width) * d.height * 4);
  for (int y = 0; y < d.height; ++y) {
    int y0 = std::min(2 * y, s.height - 1), y1 = std::min(2 * y + 1, s.height - 1);
    for (int x = 0; x < d.width; ++x) {
      int x0 = std::min(2 * x, s.width - 1), x1 = std::min(2 * x + 1, s.width - 1);
      const std::uint8_t* a = &s.rgba[(static_cast<std::size_t>(y0) * s.width + x0) * 4];
      const std::uint8_t* b = &s.rgba[(static_cast<std::size_t>(y0) * s.width + x1) * 4];
      const std::uint8_t* c = &s.rgba[(static_cast<std::size_t>(y1) * s.width + x0) * 4];
      const std::uint8_t* e = &s.rgba[(static_cast<std::size_t>(y1) * s.width + x1) * 4];
      std::uint8_t* o = &d.rgba[(static_cast<std::size_t>(y) * d.width + x) * 4];
      for (int k = 0; k < 4; ++k) o[k] = static_cast<std::uint8_t>((a[k] + b[k] + c[k] + e[k] + 2) / 4);
    }
  }
  return d;
}

Image Bilinear(const Image& s, int width, int height) {
  Image d;
  d.width = width;
  d.height = height;
  d.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  const double sx = static_cast<double>(s.width) / width, sy = static_cast<double>(s.height) / height;
  // Per column: the two source columns and the weight of the second.
  std::vector<int> x0(width), x1(width);
  std::vector<int> wx(width);
  for (int x = 0; x < width; ++x) {
    double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, s.width - 1.0);
    x0[x] = static_cast<int>(fx);
    x1[x] = std::min(x0[x] + 1, s.width - 1);
    wx[x] = static_cast<int>((fx - x0[x]) * 256 + 0.5);
  }
  for (int y = 0; y < height; ++y) {
    double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, s.height - 1.0);
    int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, s.height - 1);
    int wy = static_cast<int>((fy - y0) * 256 + 0.5);
    const std::uint8_t* r0 = &s.rgba[static_cast<std::size_t>(y0) * s.width * 4];
    const std::uint8_t* r1 = &s.rgba[static_cast<std::size_t>(y1) * s.width * 4];
    std::uint8_t* o = &d.rgba[static_cast<std::size_t>(y) * width * 4];
    for (int x = 0; x < width; ++x) {
      const std::uint8_t *a = r0 + x0[x] * 4, *b = r0 + x1[x] * 4, *c = r1 + x0[x] * 4, *e = r1 + x1[x] * 4;
      for (int k = 0; k < 4; ++k) {
        int top = a[k] * (256 - wx[x]) + b[k] * wx[x];
        int bottom = c[k] * (256 - wx[x]) + e[k] * wx[x];
        o[x * 4 + k] = static_cast<std::uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
      }
    }
  }
  return d;
}

bool LooksLikeJpeg(const std::string& b) {
  return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8;
}

}  // namespace

bool DecodePictureBytes(const std::string& bytes, int want_width, int want_height, Image* image,
                        std::string* error) {
  // The content decides, not the file's name.
  if (LooksLikeJpeg(bytes)) return DecodeJpeg(bytes, want_width, want_height, image, error);
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return DecodeBmp(bytes, image, error);
  *error = "not a JPEG or BMP picture";
  return false;
}

bool DecodePicture(const std::string& path, int want_width, int want_height, Image* image, std::string* error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxPictureFileBytes) {
    *error = "file too large: " + path;
    return false;
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) {
    *error = "cannot read " + path;
    return false;
  }
  return DecodePictureBytes(bytes, want_width, want_height, image, error);
}

Image Resample(const Image& source, int width, int height) {
  if (source.width == width && source.height == height) return source;
  const Image* current = &source;
  Image halved;
  while (current->width >= 2 * width && current->height >= 2 * height) {
    halved = Halve(*current);
    current = &halved;
  }
  return Bilinear(*current, width, height);
}

std::vector<Image> MipChain(const Image& top) {
  std::vector<Image> levels;
  for (Image level = top; level.width > 1 || level.height > 1;) {
    level = Halve(level);
    levels.push_back(level);
  }
  return levels;
}

}  // namespace halvorine::d3d
