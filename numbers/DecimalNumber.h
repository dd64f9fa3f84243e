#pragma once
// Decimal numbers read the same way in every locale. The C library's
// readers follow the user's locale once the window toolkit has set it (a
// decimal comma under de_DE or fr_FR); files and settings always use ".".
#include <cstddef>
#include <string_view>

namespace halvorine::numbers {

enum class DecimalStatus {
  kNone,        // no number at the start of the text
  kOk,          // a number, possibly rounded to zero when too small for a double
  kOutOfRange,  // too large for a double
};

struct DecimalRead {
  DecimalStatus status = DecimalStatus::kNone;
  double value = 0;
  std::size_t length = 0;  // characters taken by the number
};

// Reads a number from the start of `text`: an optional sign, digits with an
// optional "." and fraction (at least one digit in all), and an optional
// exponent ("e" or "E", sign, digits). Nothing else: no blanks, no "inf",
// "nan" or hexadecimal forms. An exponent without digits is not taken.
DecimalRead ReadDecimal(std::string_view text);

}  // namespace halvorine::numbers
