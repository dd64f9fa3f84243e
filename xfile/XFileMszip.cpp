#include "xfile/XFileMszip.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "numbers/ByteOrder.h"

namespace halvorine::xfile {
namespace {

constexpr std::size_t kBlockLimit = 32768;  // unpacked bytes a block may hold
constexpr std::size_t kWindow = 32768;      // deflate's dictionary

bool Fail(std::string* error, const std::string& why) {
  *error = "damaged compressed .x file: " + why;
  return false;
}

struct Block {
  std::size_t data_at, data_size, unpacked;
};

}  // namespace

bool UnpackMszip(std::string_view packed, std::size_t limit, std::string* body, std::string* error) {
  if (packed.size() < 4) return Fail(error, "no size");
  const std::uint64_t declared = numbers::LittleEndian(packed, 0, 4);
  if (declared < 16) return Fail(error, "a size smaller than the header");
  if (declared - 16 > limit) return Fail(error, "too large when unpacked");

  // First the block headers, all checked against the file and the size.
  std::vector<Block> blocks;
  std::uint64_t total = 0;
  for (std::size_t at = 4; at < packed.size();) {
    if (packed.size() - at < 4) return Fail(error, "a block header cut short");
    const auto unpacked = static_cast<std::size_t>(numbers::LittleEndian(packed, at, 2));
    const auto size = static_cast<std::size_t>(numbers::LittleEndian(packed, at + 2, 2));
    at += 4;
    if (unpacked == 0 || unpacked > kBlockLimit) return Fail(error, "a block of impossible size");
    if (size < 2 || size > packed.size() - at) return Fail(error, "a block beyond the end of the file");
    if (packed[at] != 'C' || packed[at + 1] != 'K') return Fail(error, "a block without its signature");
    blocks.push_back({at + 2, size - 2, unpacked});
    total += unpacked;
    if (total > declared - 16) return Fail(error, "more data than the size says");
    at += size;
  }
  if (total != declared - 16) return Fail(error, "less data than the size says");

  body->assign(static_cast<std::size_t>(total), '\0');
  std::size_t out = 0;
  for (const Block& block : blocks) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Fail(error, "cannot start the decompressor");
    // Each block goes on from the last 32 KB unpacked before it.
    const std::size_t history = out < kWindow ? out : kWindow;
    if (history > 0 && inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(body->data() + out - history),
                                            static_cast<uInt>(history)) != Z_OK) {
      inflateEnd(&z);
      return Fail(error, "cannot set the dictionary");
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + block.data_at));
    z.avail_in = static_cast<uInt>(block.data_size);
    z.next_out = reinterpret_cast<Bytef*>(body->data() + out);
    z.avail_out = static_cast<uInt>(block.unpacked);
    int status = inflate(&z, Z_FINISH);
    const bool whole = status == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    if (!whole) return Fail(error, "a block that does not unpack to its size");
    out += block.unpacked;
  }
  return true;
}

}  // namespace halvorine::xfile
