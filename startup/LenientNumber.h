#pragma once
// The lenient number reader the screen-saver host's window handle is read
// with: blanks, tabs and line feeds are skipped wherever they stand; a
// leading "&H" or "&O" makes the digits hexadecimal or octal; reading stops
// at the first character that cannot continue the number; no digits give 0.
#include <cstdint>
#include <string_view>

namespace halvorine {

// The number as a double. Raises "Overflow" (code 6) for a number beyond
// the double range.
double ReadLenientNumber(std::string_view text);

// ReadLenientNumber, rounded to the nearest signed 32-bit integer with halves
// to even; outside that range raises "Overflow" (code 6).
std::int32_t ReadLenientInt32(std::string_view text);

}  // namespace halvorine
