// Windows bitmaps: 1, 4, 8, 16, 24 and 32 bits a pixel, palettes, RLE4 and
// RLE8, bit fields, bottom-up and top-down rows, OS/2 core headers. Rows go
// to the sink as they are decoded: a bottom-up bitmap is a picture stored
// upside down (orientation 4). Every offset and size is checked in 64 bits.
#include <algorithm>
#include <cstring>

#include "pictures/JpegDecoder.h"

namespace halvorine::pictures {
namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

struct Reader {
  const std::string& b;
  bool Has(std::uint64_t at, std::uint64_t n) const { return at <= b.size() && n <= b.size() - at; }
  std::uint32_t U8(std::uint64_t at) const { return static_cast<unsigned char>(b[static_cast<std::size_t>(at)]); }
  std::uint32_t U16(std::uint64_t at) const { return U8(at) | U8(at + 1) << 8; }
  std::uint32_t U32(std::uint64_t at) const { return U16(at) | U16(at + 2) << 16; }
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

bool DecodeBmp(const std::string& bytes, RowSink& sink, std::string* error) {
  Reader r{bytes};
  if (!r.Has(0, 18) || bytes[0] != 'B' || bytes[1] != 'M') return Fail(error, "no BMP header");
  const std::uint64_t data_offset = r.U32(10);
  const std::uint64_t header_size = r.U32(14);
  if (header_size != 12 && header_size < 40) return Fail(error, "unknown header");
  if (!r.Has(14, header_size)) return Fail(error, "truncated header");

  std::int64_t width = 0, height = 0;
  std::uint32_t bpp = 0, compression = kRgb, colors_used = 0;
  const bool core = header_size == 12;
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
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0) return Fail(error, "no pixels");

  // Bit fields: in the header (version 2 and later) or right after it.
  Field red(0x00FF0000), green(0x0000FF00), blue(0x000000FF);
  if (bpp == 16) red = Field(0x7C00), green = Field(0x03E0), blue = Field(0x001F);
  std::uint64_t after_header = 14 + header_size;
  if (compression == kBitFields || compression == kAlphaBitFields) {
    const std::uint64_t at = header_size >= 52 ? 54 : after_header;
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

  std::uint8_t palette[256][3] = {};  // RGB
  std::uint32_t palette_size = 0;
  if (bpp <= 8) {
    palette_size = colors_used ? colors_used : (1u << bpp);
    if (palette_size > 256) return Fail(error, "palette too large");
    const std::uint64_t entry = core ? 3 : 4;
    if (!r.Has(after_header, palette_size * entry)) return Fail(error, "truncated palette");
    for (std::uint32_t i = 0; i < palette_size; ++i) {
      const std::uint64_t at = after_header + i * entry;
      palette[i][0] = static_cast<std::uint8_t>(r.U8(at + 2));
      palette[i][1] = static_cast<std::uint8_t>(r.U8(at + 1));
      palette[i][2] = static_cast<std::uint8_t>(r.U8(at));
    }
  }

  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;
  const bool compressed = compression == kRle8 || compression == kRle4;
  // Uncompressed pixels must all be in the file before anything is decoded.
  if (!compressed && (stride > bytes.size() || !r.Has(data_offset, stride * static_cast<std::uint64_t>(height))))
    return Fail(error, "truncated pixel data");
  // Run-length codes can claim rows by the hundred in a few bytes: the work
  // of decoding is bounded by the picture's size, which is bounded here.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxBitmapPixels)
    return Fail(error, "picture too large");

  if (!sink.Begin(static_cast<int>(width), static_cast<int>(height), top_down ? 1 : 4, error)) return false;
  PixelBuffer row(static_cast<std::size_t>(width) * 4);
  static const std::uint8_t kBlack[4] = {0, 0, 0, 255};
  // The part of the row written since it was last cleared: clearing costs
  // only what was written, not the width for every short run.
  std::int64_t written_from = 0, written_to = width;
  auto clear_row = [&] {
    for (std::int64_t x = written_from; x < written_to; ++x) std::memcpy(&row[static_cast<std::size_t>(x) * 4], kBlack, 4);
    written_from = width, written_to = 0;
  };
  auto set_index = [&](std::int64_t x, std::uint32_t index) {
    std::uint8_t* p = &row[static_cast<std::size_t>(x) * 4];
    std::memcpy(p, kBlack, 4);
    if (index < palette_size) std::memcpy(p, palette[index], 3);  // beyond the palette: left black
    written_from = std::min(written_from, x);
    written_to = std::max(written_to, x + 1);
  };

  if (compressed) {
    // Pixels the codes skip over are black.
    std::uint64_t at = data_offset;
    std::int64_t x = 0, y = 0;
    clear_row();
    while (y < height) {
      if (!r.Has(at, 2)) return Fail(error, "truncated RLE data");
      const std::uint32_t count = r.U8(at), value = r.U8(at + 1);
      at += 2;
      if (count > 0) {  // a run of one value (two alternating nibbles for RLE4)
        for (std::uint32_t i = 0; i < count && x < width; ++i, ++x)
          set_index(x, compression == kRle8 ? value : ((i & 1) ? (value & 15) : (value >> 4)));
      } else if (value == 0) {  // end of line
        sink.Row(row.data());
        clear_row();
        x = 0, ++y;
      } else if (value == 1) {  // end of bitmap: the rest stays black
        break;
      } else if (value == 2) {  // move right and down
        if (!r.Has(at, 2)) return Fail(error, "truncated RLE move");
        x += r.U8(at);
        for (std::uint32_t down = r.U8(at + 1); down > 0 && y < height; --down, ++y) {
          sink.Row(row.data());
          clear_row();
        }
        at += 2;
      } else {  // `value` literal pixels, padded to a 16-bit boundary
        const std::uint64_t bytes_used = compression == kRle8 ? value : (value + 1) / 2;
        if (!r.Has(at, bytes_used)) return Fail(error, "truncated RLE literal");
        for (std::uint32_t i = 0; i < value; ++i, ++x) {
          const std::uint32_t b = r.U8(at + (compression == kRle8 ? i : i / 2));
          if (x < width) set_index(x, compression == kRle8 ? b : ((i & 1) ? (b & 15) : (b >> 4)));
        }
        at += bytes_used + (bytes_used & 1);
      }
    }
    if (y < height) sink.Row(row.data());  // the row the bitmap ended in
    sink.FillRemainingRows(kBlack);
    return true;
  }

  for (std::int64_t y = 0; y < height; ++y) {
    const std::uint64_t line = data_offset + stride * static_cast<std::uint64_t>(y);
    for (std::int64_t x = 0; x < width; ++x) {
      if (bpp <= 8) {
        const std::uint64_t bit = static_cast<std::uint64_t>(x) * bpp;
        const std::uint32_t b = r.U8(line + bit / 8);
        set_index(x, (b >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1));
        continue;
      }
      std::uint32_t pixel = 0;
      const auto ux = static_cast<std::uint64_t>(x);
      if (bpp == 16) pixel = r.U16(line + ux * 2);
      if (bpp == 24) pixel = r.U8(line + ux * 3) | r.U8(line + ux * 3 + 1) << 8 | r.U8(line + ux * 3 + 2) << 16;
      if (bpp == 32) pixel = r.U32(line + ux * 4);
      std::uint8_t* p = &row[static_cast<std::size_t>(x) * 4];
      p[0] = red.Of(pixel);
      p[1] = green.Of(pixel);
      p[2] = blue.Of(pixel);
      p[3] = 255;
    }
    sink.Row(row.data());
  }
  return true;
}

}  // namespace halvorine::pictures
