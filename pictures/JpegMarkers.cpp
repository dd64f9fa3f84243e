// What the markers before a JPEG's image data say: the EXIF orientation
// that photo viewers honour, Adobe's marker, and the XMP metadata. Every
// offset and count read from the file is checked in 64 bits before it is
// used.
#include <cstdint>
#include <cstring>
#include <map>

#include "pictures/JpegDecoder.h"
#include "pictures/XmpPackets.h"

namespace halvorine::pictures {
namespace {

std::uint32_t Read16(const unsigned char* p, bool big_endian) {
  return big_endian ? static_cast<std::uint32_t>(p[0] << 8 | p[1]) : static_cast<std::uint32_t>(p[1] << 8 | p[0]);
}
std::uint32_t Read32(const unsigned char* p, bool big_endian) {
  return big_endian ? (Read16(p, true) << 16 | Read16(p + 2, true)) : (Read16(p + 2, false) << 16 | Read16(p, false));
}

// Walks the markers before the image data and calls `visit` for each
// (marker, payload, payload size) until it answers false.
template <typename Visit>
void ForEachMarker(const std::string& bytes, Visit visit) {
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::uint64_t n = bytes.size();
  std::uint64_t pos = 2;
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return;
  while (pos + 4 <= n) {
    if (d[pos] != 0xFF) return;
    unsigned char marker = d[pos + 1];
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return;  // image data or end: no more headers
    std::uint64_t length = static_cast<std::uint64_t>(d[pos + 2]) << 8 | d[pos + 3];
    if (length < 2 || pos + 2 + length > n) return;
    if (!visit(marker, d + pos + 4, static_cast<std::size_t>(length - 2))) return;
    pos += 2 + length;
  }
}

}  // namespace

int JpegOrientation(const std::string& bytes) {
  int orientation = 1;
  ForEachMarker(bytes, [&](unsigned char marker, const unsigned char* p, std::size_t size) {
    if (marker != 0xE1 || size < 14 || std::memcmp(p, "Exif\0\0", 6) != 0) return true;
    const unsigned char* tiff = p + 6;
    const std::uint64_t tiff_size = size - 6;
    bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if (!big && !(tiff[0] == 'I' && tiff[1] == 'I')) return false;
    const std::uint64_t ifd = Read32(tiff + 4, big);
    if (ifd + 2 > tiff_size) return false;  // 64 bits: an offset near 2^32 cannot wrap
    const std::uint64_t entries = Read16(tiff + ifd, big);
    for (std::uint64_t i = 0; i < entries; ++i) {
      const std::uint64_t entry = ifd + 2 + 12 * i;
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

bool HasAdobeMarker(const std::string& bytes) {
  bool found = false;
  ForEachMarker(bytes, [&](unsigned char marker, const unsigned char* p, std::size_t size) {
    if (marker == 0xEE && size >= 5 && std::memcmp(p, "Adobe", 5) == 0) found = true;
    return !found;
  });
  return found;
}

namespace {
constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";  // and a zero byte
constexpr char kExtendedXmpSignature[] = "http://ns.adobe.com/xmp/extension/";

// One extended XMP packet, in pieces that each say where they belong.
struct Extended {
  std::uint64_t length = 0;
  std::string bytes;
  std::uint64_t filled = 0;
  bool damaged = false;
};
}  // namespace

std::vector<std::string> JpegXmpPackets(const std::string& bytes, std::string* problem) {
  std::vector<std::string> packets;
  std::map<std::string, Extended> extended;  // by the packet's GUID
  std::uint64_t total = 0;  // of every packet: at most kMaxXmpBytes
  ForEachMarker(bytes, [&](unsigned char marker, const unsigned char* p, std::size_t size) {
    if (marker != 0xE1) return true;
    const std::size_t standard = sizeof kXmpSignature, extension = sizeof kExtendedXmpSignature;  // with the zero
    if (size >= standard && std::memcmp(p, kXmpSignature, standard) == 0) {
      if (size - standard > kMaxXmpBytes - total) {
        *problem = "the XMP metadata is too large";
        return true;
      }
      total += size - standard;
      packets.emplace_back(reinterpret_cast<const char*>(p + standard), size - standard);
    } else if (size >= extension + 40 && std::memcmp(p, kExtendedXmpSignature, extension) == 0) {
      // GUID (32 characters), the whole packet's length, this piece's offset.
      const unsigned char* q = p + extension;
      const std::string guid(reinterpret_cast<const char*>(q), 32);
      const std::uint64_t length = Read32(q + 32, true), offset = Read32(q + 36, true);
      const std::uint64_t piece = size - extension - 40;
      Extended& e = extended[guid];
      if (e.bytes.empty() && !e.damaged) {
        if (length == 0 || length > kMaxXmpBytes - total) {
          e.damaged = true;
          *problem = "an extended XMP packet is too large";
          return true;
        }
        total += length;
        e.length = length;
        e.bytes.assign(static_cast<std::size_t>(length), '\0');
      }
      if (e.damaged) return true;
      if (length != e.length || offset > e.length || piece > e.length - offset) {
        e.damaged = true;
        *problem = "an extended XMP packet's pieces do not fit together";
        return true;
      }
      std::memcpy(e.bytes.data() + offset, q + 40, static_cast<std::size_t>(piece));
      e.filled += piece;
    }
    return true;
  });
  for (auto& [guid, e] : extended) {
    if (e.damaged) continue;
    if (e.filled < e.length) {
      *problem = "an extended XMP packet is incomplete";
      continue;
    }
    packets.push_back(std::move(e.bytes));
  }
  return packets;
}

}  // namespace halvorine::pictures
