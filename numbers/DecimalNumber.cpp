#include "numbers/DecimalNumber.h"

#include <charconv>
#include <system_error>

namespace halvorine::numbers {
namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

DecimalRead ReadDecimal(std::string_view text) {
  DecimalRead read;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t number_start = i;
  bool digits = false;
  while (i < text.size() && IsDigit(text[i])) ++i, digits = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, digits = true;
  }
  if (!digits) return read;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  read.length = i;
  // from_chars takes no "+" and reads the magnitude here; the sign is ours.
  double magnitude = 0;
  auto [end, error] = std::from_chars(text.data() + number_start, text.data() + i, magnitude,
                                      std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Too small underflows to zero, as strtod does; too large is an error.
    bool tiny = false;
    for (std::size_t k = number_start; k < i; ++k)
      if (text[k] == 'e' || text[k] == 'E') tiny = k + 1 < i && text[k + 1] == '-';
    if (!tiny) {
      read.status = DecimalStatus::kOutOfRange;
      return read;
    }
    magnitude = 0;
  } else if (error != std::errc() || end != text.data() + i) {
    return DecimalRead{};
  }
  read.status = DecimalStatus::kOk;
  read.value = negative ? -magnitude : magnitude;
  return read;
}

}  // namespace halvorine::numbers
