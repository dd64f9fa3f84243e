// Truevision TGA: colour-mapped, true-colour and grey pictures, plain or
// run-length encoded, 8, 15, 16, 24 and 32 bits a pixel, stored from the
// bottom up or the top down. Alpha is laid over white. Every offset and
// size is checked in 64 bits, and the runs may not reach past the picture.
#include <vector>

#include "pictures/PictureDecoders.h"

namespace halvorine::pictures {
namespace {

struct Header {
  std::uint32_t id_length, map_type, image_type, map_first, map_length, map_bits, width, height, bits, descriptor;
};

std::uint32_t U8(const std::string& b, std::size_t at) { return static_cast<unsigned char>(b[at]); }
std::uint32_t U16(const std::string& b, std::size_t at) { return U8(b, at) | U8(b, at + 1) << 8; }

Header ReadHeader(const std::string& b) {
  return {U8(b, 0), U8(b, 1), U8(b, 2), U16(b, 3), U16(b, 5), U8(b, 7), U16(b, 12), U16(b, 14), U8(b, 16), U8(b, 17)};
}

bool Fail(std::string* error, const char* why) {
  *error = std::string("bad TGA file: ") + why;
  return false;
}

bool MappedType(std::uint32_t t) { return t == 1 || t == 9; }
bool TrueColourType(std::uint32_t t) { return t == 2 || t == 10; }
bool GreyType(std::uint32_t t) { return t == 3 || t == 11; }

bool HeaderMakesSense(const Header& h) {
  if (h.width == 0 || h.height == 0) return false;
  if (MappedType(h.image_type))
    return h.map_type == 1 && h.map_length > 0 && (h.bits == 8 || h.bits == 16) &&
           (h.map_bits == 15 || h.map_bits == 16 || h.map_bits == 24 || h.map_bits == 32);
  if (h.map_type > 1) return false;
  if (TrueColourType(h.image_type)) return h.bits == 15 || h.bits == 16 || h.bits == 24 || h.bits == 32;
  if (GreyType(h.image_type)) return h.bits == 8 || h.bits == 16;
  return false;
}

// One stored pixel of `bits` (as a colour-map entry or a true-colour pixel).
void Colour(const unsigned char* p, std::uint32_t bits, std::uint8_t* out) {
  if (bits == 15 || bits == 16) {
    const std::uint32_t v = p[0] | p[1] << 8;
    out[0] = static_cast<std::uint8_t>(((v >> 10) & 31) * 255 / 31);
    out[1] = static_cast<std::uint8_t>(((v >> 5) & 31) * 255 / 31);
    out[2] = static_cast<std::uint8_t>((v & 31) * 255 / 31);
    out[3] = 255;  // the attribute bit is seldom alpha in practice
  } else {
    out[0] = p[2], out[1] = p[1], out[2] = p[0];
    out[3] = bits == 32 ? p[3] : 255;
    OverWhite(out);
  }
}

}  // namespace

bool LooksLikeTga(const std::string& b) { return b.size() >= 18 && HeaderMakesSense(ReadHeader(b)); }

bool DecodeTga(const std::string& bytes, RowSink& sink, std::string* error) {
  if (bytes.size() < 18) return Fail(error, "no header");
  const Header h = ReadHeader(bytes);
  if (!HeaderMakesSense(h)) return Fail(error, "unknown kind");
  if (static_cast<std::uint64_t>(h.width) * h.height > kMaxBitmapPixels) return Fail(error, "too many pixels");
  const std::uint64_t pixel_bytes = (h.bits + 7) / 8;
  std::uint64_t at = 18 + static_cast<std::uint64_t>(h.id_length);
  // The colour map, as RGBA where the pixels use it; a map beside true-colour
  // or grey pixels is only skipped (its entry size need not be one we read).
  std::vector<std::uint8_t> map;
  if (h.map_type == 1) {
    const std::uint64_t entry_bytes = (h.map_bits + 7) / 8, map_bytes = entry_bytes * h.map_length;
    if (at > bytes.size() || map_bytes > bytes.size() - at) return Fail(error, "truncated colour map");
    if (MappedType(h.image_type)) {
      map.resize(static_cast<std::size_t>(h.map_length) * 4);
      for (std::uint32_t i = 0; i < h.map_length; ++i)
        Colour(reinterpret_cast<const unsigned char*>(bytes.data()) + at + i * entry_bytes, h.map_bits, &map[i * 4]);
    }
    at += map_bytes;
  }
  if (at > bytes.size()) return Fail(error, "truncated");
  const bool rle = h.image_type >= 9;
  const std::uint64_t total = static_cast<std::uint64_t>(h.width) * h.height;
  if (!rle && total * pixel_bytes > bytes.size() - at) return Fail(error, "truncated pixels");

  // Stored bottom-up unless the descriptor says top-down; right-to-left mirrors.
  const bool top_down = h.descriptor & 0x20, right_to_left = h.descriptor & 0x10;
  const int orientation = top_down ? (right_to_left ? 2 : 1) : (right_to_left ? 3 : 4);
  std::string sink_error;
  if (!sink.Begin(static_cast<int>(h.width), static_cast<int>(h.height), orientation, &sink_error)) {
    *error = sink_error;
    return false;
  }
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  auto pixel = [&](const unsigned char* p, std::uint8_t* out) -> bool {
    if (MappedType(h.image_type)) {
      std::uint32_t index = h.bits == 16 ? (p[0] | p[1] << 8) : p[0];
      if (index < h.map_first || index - h.map_first >= h.map_length) return false;
      std::copy_n(&map[(index - h.map_first) * 4], 4, out);
    } else if (GreyType(h.image_type)) {
      out[0] = out[1] = out[2] = p[0];
      out[3] = h.bits == 16 ? p[1] : 255;  // grey and alpha
      OverWhite(out);
    } else {
      Colour(p, h.bits, out);
    }
    return true;
  };

  std::vector<std::uint8_t> row(static_cast<std::size_t>(h.width) * 4);
  std::uint32_t x = 0;
  std::uint64_t run_left = 0, raw_left = 0;
  std::uint8_t repeated[4] = {};
  for (std::uint32_t y = 0; y < h.height; ++y) {
    for (x = 0; x < h.width; ++x) {
      std::uint8_t* out = &row[static_cast<std::size_t>(x) * 4];
      if (!rle) {
        if (!pixel(data + at, out)) return Fail(error, "colour index outside the map");
        at += pixel_bytes;
        continue;
      }
      // Runs may cross rows, never the picture's end.
      if (run_left == 0 && raw_left == 0) {
        if (at >= bytes.size()) return Fail(error, "truncated runs");
        const std::uint32_t packet = data[at++];
        const std::uint64_t count = (packet & 0x7F) + 1;
        if (packet & 0x80) {
          if (pixel_bytes > bytes.size() - at) return Fail(error, "truncated runs");
          if (!pixel(data + at, repeated)) return Fail(error, "colour index outside the map");
          at += pixel_bytes;
          run_left = count;
        } else {
          raw_left = count;
        }
      }
      if (run_left > 0) {
        std::copy_n(repeated, 4, out);
        --run_left;
      } else {
        if (pixel_bytes > bytes.size() - at) return Fail(error, "truncated runs");
        if (!pixel(data + at, out)) return Fail(error, "colour index outside the map");
        at += pixel_bytes;
        --raw_left;
      }
    }
    sink.Row(row.data());
  }
  return true;
}

}  // namespace halvorine::pictures
