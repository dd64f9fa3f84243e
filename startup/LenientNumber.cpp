#include "startup/LenientNumber.h"

#include <cmath>
#include <string>

#include "numbers/DecimalNumber.h"
#include "platform/RuntimeError.h"

namespace halvorine {
namespace {

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

}  // namespace

double ReadLenientNumber(std::string_view text) {
  std::string s;  // the text without the skipped characters
  for (char c : text)
    if (!IsSkipped(c)) s += c;

  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
    double value = 0;
    for (std::size_t i = 2; i < s.size() && DigitValue(s[i]) < base; ++i)
      value = value * base + DigitValue(s[i]);
    return value;
  }

  // Decimal: sign, digits, a point and digits, an exponent (E or D), with a
  // "." whatever the user's locale.
  std::size_t exponent = s.find_first_of("Dd");
  if (exponent != std::string::npos) s[exponent] = 'E';
  numbers::DecimalRead read = numbers::ReadDecimal(s);
  if (read.status == numbers::DecimalStatus::kOutOfRange) throw Overflow();
  return read.status == numbers::DecimalStatus::kOk ? read.value : 0;
}

std::int32_t ReadLenientInt32(std::string_view text) {
  double rounded = std::nearbyint(ReadLenientNumber(text));  // halves to even
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) throw Overflow();
  return static_cast<std::int32_t>(rounded);
}

}  // namespace halvorine
