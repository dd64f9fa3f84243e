// JPEG decoding with libjpeg-turbo's TurboJPEG interface, and the EXIF
// orientation that photo viewers honour.
#include <turbojpeg.h>

#include <cstring>
#include <memory>

#include "platform/graphics/JpegDecoder.h"

namespace halvorine::d3d {
namespace {

std::uint32_t Read16(const unsigned char* p, bool big_endian) {
  return big_endian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
}
std::uint32_t Read32(const unsigned char* p, bool big_endian) {
  return big_endian ? (Read16(p, true) << 16 | Read16(p + 2, true)) : (Read16(p + 2, false) << 16 | Read16(p, false));
}

// Walks the markers before the image data and calls `visit` for each
// (marker, payload, payload size).
template <typename Visit>
void ForEachMarker(const std::string& bytes, Visit visit) {
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size(), pos = 2;
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return;
  while (pos + 4 <= n) {
    if (d[pos] != 0xFF) return;
    unsigned char marker = d[pos + 1];
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return;  // image data or end: no more headers
    std::size_t length = d[pos + 2] << 8 | d[pos + 3];
    if (length < 2 || pos + 2 + length > n) return;
    if (!visit(marker, d + pos + 4, length - 2)) return;
    pos += 2 + length;
  }
}

bool HasAdobeMarker(const std::string& bytes) {
  bool found = false;
  ForEachMarker(bytes, [&](unsigned char marker, const unsigned char* p, std::size_t size) {
    if (marker == 0xEE && size >= 5 && std::memcmp(p, "Adobe", 5) == 0) found = true;
    return !found;
  });
  return found;
}

struct TjHandle {
  tjhandle handle = tjInitDecompress();
  ~TjHandle() {
    if (handle) tjDestroy(handle);
  }
};

}  // namespace

int JpegOrientation(const std::string& bytes) {
  int orientation = 1;
  ForEachMarker(bytes, [&](unsigned char marker, const unsigned char* p, std::size_t size) {
    if (marker != 0xE1 || size < 14 || std::memcmp(p, "Exif\0\0", 6) != 0) return true;
    const unsigned char* tiff = p + 6;
    std::size_t tiff_size = size - 6;
    bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if (!big && !(tiff[0] == 'I' && tiff[1] == 'I')) return false;
    std::uint32_t ifd = Read32(tiff + 4, big);
    if (ifd + 2 > tiff_size) return false;
    std::uint32_t entries = Read16(tiff + ifd, big);
    for (std::uint32_t i = 0; i < entries; ++i) {
      std::size_t entry = ifd + 2 + 12 * static_cast<std::size_t>(i);
      if (entry + 12 > tiff_size) break;
      if (Read16(tiff + entry, big) == 0x0112) {
        std::uint32_t value = Read16(tiff + entry + 8, big);
        if (value >= 1 && value <= 8) orientation = static_cast<int>(value);
        break;
      }
    }
    return false;
  });
  return orientation;
}

Image ApplyOrientation(const Image& image, int orientation) {
  if (orientation <= 1 || orientation > 8) return image;
  bool swap = orientation >= 5;
  Image out;
  out.width = swap ? image.height : image.width;
  out.height = swap ? image.width : image.height;
  out.rgba.resize(image.rgba.size());
  const int w = image.width, h = image.height;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int sx = 0, sy = 0;  // where the upright pixel (x, y) lies in the stored picture
      switch (orientation) {
        case 2: sx = w - 1 - x, sy = y; break;
        case 3: sx = w - 1 - x, sy = h - 1 - y; break;
        case 4: sx = x, sy = h - 1 - y; break;
        case 5: sx = y, sy = x; break;
        case 6: sx = y, sy = h - 1 - x; break;
        case 7: sx = w - 1 - y, sy = h - 1 - x; break;
        case 8: sx = w - 1 - y, sy = x; break;
      }
      std::memcpy(&out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4],
                  &image.rgba[(static_cast<std::size_t>(sy) * w + sx) * 4], 4);
    }
  return out;
}

bool DecodeJpeg(const std::string& bytes, int want_width, int want_height, Image* image, std::string* error) {
  TjHandle tj;
  if (!tj.handle) {
    *error = "cannot start the JPEG decoder";
    return false;
  }
  auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj.handle, data, bytes.size(), &width, &height, &subsampling, &colorspace) != 0) {
    *error = tjGetErrorStr2(tj.handle);
    return false;
  }
  if (width <= 0 || height <= 0 ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPicturePixels) {
    *error = "picture too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  // Nothing wanted: the full size. The upright picture's width is the
  // stored height for orientations 5 to 8.
  if (want_width <= 0) want_width = width;
  if (want_height <= 0) want_height = height;
  int orientation = JpegOrientation(bytes);
  if (orientation >= 5) std::swap(want_width, want_height);

  // The smallest DCT scale that still gives at least the wanted size.
  int factor_count = 0;
  tjscalingfactor* factors = tjGetScalingFactors(&factor_count);
  tjscalingfactor chosen{1, 1};
  std::uint64_t chosen_pixels = static_cast<std::uint64_t>(width) * height;
  for (int i = 0; i < factor_count; ++i) {
    int w = TJSCALED(width, factors[i]), h = TJSCALED(height, factors[i]);
    std::uint64_t pixels = static_cast<std::uint64_t>(w) * h;
    if (w >= std::min(want_width, width) && h >= std::min(want_height, height) && pixels < chosen_pixels) {
      chosen = factors[i];
      chosen_pixels = pixels;
    }
  }
  int w = TJSCALED(width, chosen), h = TJSCALED(height, chosen);

  Image decoded;
  decoded.width = w;
  decoded.height = h;
  decoded.rgba.resize(static_cast<std::size_t>(w) * h * 4);
  bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  // CMYK cannot be turned into RGB by the decoder: decode the inks and convert.
  int status = tjDecompress2(tj.handle, data, bytes.size(), decoded.rgba.data(), w, w * 4, h,
                             cmyk ? TJPF_CMYK : TJPF_RGBX, 0);
  // A warning (a truncated file, say) still leaves a picture to show.
  if (status != 0 && tjGetErrorCode(tj.handle) != TJERR_WARNING) {
    *error = tjGetErrorStr2(tj.handle);
    return false;
  }
  if (cmyk) {
    // Adobe's files store the inks inverted (255 = no ink), as most CMYK JPEGs do.
    bool inverted = HasAdobeMarker(bytes);
    for (std::size_t i = 0; i < decoded.rgba.size(); i += 4) {
      std::uint8_t* p = &decoded.rgba[i];
      int c = p[0], m = p[1], y = p[2], k = p[3];
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      p[0] = static_cast<std::uint8_t>(c * k / 255);
      p[1] = static_cast<std::uint8_t>(m * k / 255);
      p[2] = static_cast<std::uint8_t>(y * k / 255);
      p[3] = 255;
    }
  } else {
    for (std::size_t i = 3; i < decoded.rgba.size(); i += 4) decoded.rgba[i] = 255;
  }
  *image = ApplyOrientation(decoded, orientation);
  return true;
}

}  // namespace halvorine::d3d
