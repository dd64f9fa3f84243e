#include "pictures/XmpPackets.h"

#include <cstdint>
#include <cstring>

#include "numbers/ByteOrder.h"
#include "pictures/JpegDecoder.h"
#include "pictures/PictureDecoders.h"

namespace halvorine::pictures {
namespace {

// PNG: iTXt chunks with the keyword XMP uses, uncompressed (as Adobe asks
// of writers; a compressed one is left out).
std::vector<std::string> PngXmp(const std::string& b, std::string* problem) {
  std::vector<std::string> packets;
  static const std::string keyword("XML:com.adobe.xmp\0", 18);
  std::uint64_t at = 8, total = 0;
  while (b.size() - at >= 12) {
    const std::uint64_t length = numbers::BigEndian(b, at, 4);
    const std::string type = b.substr(at + 4, 4);
    if (length > b.size() - at - 12) break;  // cut short
    const std::uint64_t data = at + 8;
    if (type == "iTXt" && length >= keyword.size() + 2 && b.compare(data, keyword.size(), keyword) == 0) {
      const std::uint64_t flag = data + keyword.size();
      // Compression flag and method, then language and translated keyword, each ended by a zero.
      std::uint64_t text = flag + 2;
      int zeros = 0;
      for (; zeros < 2 && text < data + length; ++text)
        if (b[text] == '\0') ++zeros;
      if (b[flag] != 0) {
        *problem = "a compressed XMP chunk is not read";
      } else if (zeros == 2) {
        const std::uint64_t size = data + length - text;
        if (size > kMaxXmpBytes - total) {
          *problem = "the XMP metadata is too large";
        } else {
          total += size;
          packets.push_back(b.substr(text, size));
        }
      }
    }
    if (type == "IEND") break;
    at = data + length + 4;
  }
  return packets;
}

// WebP: the "XMP " chunk of an extended file (chunks padded to even lengths).
std::vector<std::string> WebpXmp(const std::string& b, std::string* problem) {
  std::vector<std::string> packets;
  std::uint64_t at = 12;
  while (b.size() - at >= 8) {
    const std::uint64_t length = numbers::LittleEndian(b, at + 4, 4);
    if (length > b.size() - at - 8) break;
    if (b.compare(at, 4, "XMP ") == 0) {
      if (length > kMaxXmpBytes) {
        *problem = "the XMP metadata is too large";
      } else {
        packets.push_back(b.substr(at + 8, length));
      }
      break;
    }
    at += 8 + length + (length & 1);
    if (at > b.size()) break;
  }
  return packets;
}

}  // namespace

std::vector<std::string> XmpPackets(const std::string& bytes, std::string* problem) {
  problem->clear();
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8)
    return JpegXmpPackets(bytes, problem);
  if (LooksLikePng(bytes)) return PngXmp(bytes, problem);
  if (LooksLikeWebp(bytes)) return WebpXmp(bytes, problem);
  if (LooksLikeHeif(bytes)) return HeifXmpPackets(bytes, problem);
  return {};
}

}  // namespace halvorine::pictures
