#include "startup/LenientNumber.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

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

  // Decimal: sign, digits, a point and digits, an exponent (E or D).
  std::string number;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
  bool digits = false;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) number += s[i++], digits = true;
  if (i < s.size() && s[i] == '.') {
    number += s[i++];
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) number += s[i++], digits = true;
  }
  if (!digits) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    bool exponent_digits = false;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) exponent += s[j++], exponent_digits = true;
    if (exponent_digits) number += exponent;
  }
  errno = 0;
  double value = std::strtod(number.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(value)) throw Overflow();
  return value;
}

std::int32_t ReadLenientInt32(std::string_view text) {
  double rounded = std::nearbyint(ReadLenientNumber(text));  // halves to even
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) throw Overflow();
  return static_cast<std::int32_t>(rounded);
}

}  // namespace halvorine
