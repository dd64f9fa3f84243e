#pragma once
// The compressed forms of .x ("tzip", "bzip"): after the 16-byte header, the
// whole file's size (header included) as a 32-bit number, then blocks of at
// most 32 KB each: its size unpacked and packed (16 bits each, the packed
// size counting the block's "CK" signature), "CK", and raw deflate data
// whose dictionary is the 32 KB unpacked before it.
#include <cstddef>
#include <string>
#include <string_view>

namespace halvorine::xfile {

// The unpacked body (what follows the header). False, with a reason, for a
// damaged stream, or one that would unpack to more than `limit` bytes;
// nothing is read beyond `packed`.
bool UnpackMszip(std::string_view packed, std::size_t limit, std::string* body, std::string* error);

}  // namespace halvorine::xfile
