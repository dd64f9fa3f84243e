#include "settings/SettingValue.h"

#include <cmath>
#include <cstdlib>

#include "platform/RuntimeError.h"

namespace halvorine {

std::string SettingValue::ToText() const {
  if (const auto* text = std::get_if<std::string>(&value_)) return *text;
  if (const auto* number = std::get_if<std::int32_t>(&value_)) return std::to_string(*number);
  return {};
}

double SettingValue::ToDouble() const {
  if (const auto* number = std::get_if<std::int32_t>(&value_)) return *number;
  if (IsEmpty()) return 0;
  const std::string& text = std::get<std::string>(value_);
  const char* begin = text.c_str();
  char* end = nullptr;
  double value = std::strtod(begin, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // Only plain decimal numbers: no "inf", "nan" or hexadecimal forms.
  bool plain = text.find_first_of("xXnN") == std::string::npos;
  if (end == begin || *end != '\0' || !plain || !std::isfinite(value)) throw TypeMismatch();
  return value;
}

std::int32_t SettingValue::ToInteger() const {
  if (const auto* number = std::get_if<std::int32_t>(&value_)) return *number;
  double rounded = std::nearbyint(ToDouble());  // the default rounding mode: halves to even
  if (rounded < -2147483648.0 || rounded > 2147483647.0) throw Overflow();
  return static_cast<std::int32_t>(rounded);
}

std::string TextUpToNul(const std::string& text) { return text.substr(0, text.find('\0')); }

}  // namespace halvorine
