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

std::int32_t SettingValue::ToInteger() const {
  if (const auto* number = std::get_if<std::int32_t>(&value_)) return *number;
  if (IsEmpty()) return 0;
  const std::string& text = std::get<std::string>(value_);
  const char* begin = text.c_str();
  char* end = nullptr;
  double value = std::strtod(begin, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (end == begin || *end != '\0' || std::isnan(value)) throw TypeMismatch();
  double rounded = std::nearbyint(value);  // the default rounding mode: halves to even
  if (rounded < -2147483648.0 || rounded > 2147483647.0) throw Overflow();
  return static_cast<std::int32_t>(rounded);
}

std::string TextUpToNul(const std::string& text) { return text.substr(0, text.find('\0')); }

}  // namespace halvorine
