// Windows bitmaps: 1, 4, 8, 16, 24 and 32 bits a pixel, palettes, RLE4 and
// RLE8, bit fields, bottom-up and top-down rows, OS/2 core headers.
#include <cstring>

#include "platform/graphics/JpegDecoder.h"

namespace halvorine::d3d {
namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

struct Reader {
  const std::string& b;
  bool Has(std::size_t at, std::size_t n) const { return at <= b.size() && n <= b.size() - at; }
  std::uint32_t U8(std::size_t at) const { return static_cast<unsigned char>(b[at]); }
  std::uint32_t U16(std::size_t at) const { return U8(at) | U8(at + 1) << 8; }
  std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
};

// One channel of a bit-field pixel, scaled to 8 bits.
struct Field {
  std::uint32_t mask = 0;
  int shift = 0, bits = 0;
  explicit Field(std::uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
  }
  std::uint8_t Of(std::uint32_t pixel) const {
    if (!mask) return 0;
    std::uint32_t v = (pixel & mask) >> shift;
    std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
  }
};

bool Fail(std::string* error, const char* why) {
  *error = std::string("bad BMP file: ") + why;
  return false;
}

}  // namespace

bool DecodeBmp(const std::string& bytes, Image* image, std::string* error) {
  Reader r{bytes};
  if (!r.Has(0, 18) || bytes[0] != 'B' || bytes[1] != 'M') return Fail(error, "no BMP header");
  std::uint32_t data_offset = r.U32(10);
  std::uint32_t header_size = r.U32(14);
  if (header_size != 12 && header_size < 40) return Fail(error, "unknown header");
  if (!r.Has(14, header_size)) return Fail(error, "truncated header");

  std::int64_t width = 0, height = 0;
  std::uint32_t bpp = 0, compression = kRgb, colors_used = 0;
  bool core = header_size == 12;
  if (core) {
    width = r.U16(18);
    height = r.U16(20);
    bpp = r.U16(24);
  } else {
    width = static_cast<std::int32_t>(r.U32(18));
    height = static_cast<std::int32_t>(r.U32(22));
    bpp = r.U16(28);
    compression = r.U32(30);
    colors_used = r.U32(46);
  }
  bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0) return Fail(error, "no pixels");
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPicturePixels)
    return Fail(error, "picture too large");

  // Bit fields: in the header (version 2 and later) or right after it.
  Field red(0x00FF0000), green(0x0000FF00), blue(0x000000FF);
  if (bpp == 16) red = Field(0x7C00), green = Field(0x03E0), blue = Field(0x001F);
  std::size_t after_header = 14 + header_size;
  if (compression == kBitFields || compression == kAlphaBitFields) {
    std::size_t at = header_size >= 52 ? 54 : after_header;
    if (!r.Has(at, 12)) return Fail(error, "truncated bit fields");
    red = Field(r.U32(at));
    green = Field(r.U32(at + 4));
    blue = Field(r.U32(at + 8));
    if (header_size < 52) after_header += compression == kAlphaBitFields ? 16 : 12;
  } else if (compression != kRgb && compression != kRle8 && compression != kRle4) {
    return Fail(error, "unsupported compression");
  }
  if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) return Fail(error, "unsupported depth");
  if ((compression == kRle8 && bpp != 8) || (compression == kRle4 && bpp != 4)) return Fail(error, "bad RLE depth");

  std::vector<std::uint8_t> palette;  // RGB triples
  if (bpp <= 8) {
    std::uint32_t count = colors_used ? colors_used : (1u << bpp);
    if (count > 256) return Fail(error, "palette too large");
    std::size_t entry = core ? 3 : 4;
    if (!r.Has(after_header, count * entry)) return Fail(error, "truncated palette");
    for (std::uint32_t i = 0; i < count; ++i) {
      std::size_t at = after_header + i * entry;
      palette.push_back(static_cast<std::uint8_t>(r.U8(at + 2)));
      palette.push_back(static_cast<std::uint8_t>(r.U8(at + 1)));
      palette.push_back(static_cast<std::uint8_t>(r.U8(at)));
    }
  }
  auto set_index = [&](Image& im, std::int64_t x, std::int64_t row, std::uint32_t index) {
    std::size_t at = (static_cast<std::size_t>(row) * im.width + x) * 4;
    if (index * 3 + 2 < palette.size()) {
      im.rgba[at] = palette[index * 3];
      im.rgba[at + 1] = palette[index * 3 + 1];
      im.rgba[at + 2] = palette[index * 3 + 2];
    }
    im.rgba[at + 3] = 255;
  };

  std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  bool compressed = compression == kRle8 || compression == kRle4;
  // Uncompressed pixels must all be in the file before any room is made for them.
  if (!compressed && !r.Has(data_offset, stride * static_cast<std::size_t>(height)))
    return Fail(error, "truncated pixel data");

  Image out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  // Rows are stored bottom-up unless the height was negative.
  auto row_of = [&](std::int64_t stored_row) { return top_down ? stored_row : height - 1 - stored_row; };

  if (compressed) {
    std::size_t at = data_offset;
    std::int64_t x = 0, y = 0;
    while (y < height) {
      if (!r.Has(at, 2)) return Fail(error, "truncated RLE data");
      std::uint32_t count = r.U8(at), value = r.U8(at + 1);
      at += 2;
      if (count > 0) {  // a run of one value (two alternating nibbles for RLE4)
        for (std::uint32_t i = 0; i < count && x < width; ++i, ++x) {
          std::uint32_t index = compression == kRle8 ? value : ((i & 1) ? (value & 15) : (value >> 4));
          set_index(out, x, row_of(y), index);
        }
      } else if (value == 0) {  // end of line
        x = 0, ++y;
      } else if (value == 1) {  // end of bitmap
        break;
      } else if (value == 2) {  // move
        if (!r.Has(at, 2)) return Fail(error, "truncated RLE move");
        x += r.U8(at), y += r.U8(at + 1);
        at += 2;
      } else {  // `value` literal pixels, padded to a 16-bit boundary
        std::uint32_t bytes_used = compression == kRle8 ? value : (value + 1) / 2;
        if (!r.Has(at, bytes_used)) return Fail(error, "truncated RLE literal");
        for (std::uint32_t i = 0; i < value; ++i, ++x) {
          std::uint32_t b = r.U8(at + (compression == kRle8 ? i : i / 2));
          std::uint32_t index = compression == kRle8 ? b : ((i & 1) ? (b & 15) : (b >> 4));
          if (x < width && y < height) set_index(out, x, row_of(y), index);
        }
        at += bytes_used + (bytes_used & 1);
      }
    }
    *image = std::move(out);
    return true;
  }

  for (std::int64_t y = 0; y < height; ++y) {
    std::size_t line = data_offset + stride * static_cast<std::size_t>(y);
    std::int64_t row = row_of(y);
    for (std::int64_t x = 0; x < width; ++x) {
      if (bpp <= 8) {
        std::size_t bit = static_cast<std::size_t>(x) * bpp;
        std::uint32_t b = r.U8(line + bit / 8);
        std::uint32_t index = (b >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        set_index(out, x, row, index);
        continue;
      }
      std::uint32_t pixel = 0;
      if (bpp == 16) pixel = r.U16(line + x * 2);
      if (bpp == 24) pixel = r.U8(line + x * 3) | r.U8(line + x * 3 + 1) << 8 | r.U8(line + x * 3 + 2) << 16;
      if (bpp == 32) pixel = r.U32(line + x * 4);
      std::size_t at = (static_cast<std::size_t>(row) * width + x) * 4;
      out.rgba[at] = red.Of(pixel);
      out.rgba[at + 1] = green.Of(pixel);
      out.rgba[at + 2] = blue.Of(pixel);
    }
  }
  *image = std::move(out);
  return true;
}

}  // namespace halvorine::d3d
