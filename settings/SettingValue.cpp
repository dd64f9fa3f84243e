#include "settings/SettingValue.h"

#include <cmath>
#include <string_view>

#include "numbers/DecimalNumber.h"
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
  // Plain decimal numbers with a "." in every locale, blanks around them allowed.
  std::string_view text = std::get<std::string>(value_);
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  numbers::DecimalRead read = numbers::ReadDecimal(text);
  if (read.status != numbers::DecimalStatus::kOk) throw TypeMismatch();
  text.remove_prefix(read.length);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (!text.empty()) throw TypeMismatch();
  return read.value;
}

std::int32_t SettingValue::ToInteger() const {
  if (const auto* number = std::get_if<std::int32_t>(&value_)) return *number;
  double rounded = std::nearbyint(ToDouble());  // the default rounding mode: halves to even
  if (rounded < -2147483648.0 || rounded > 2147483647.0) throw Overflow();
  return static_cast<std::int32_t>(rounded);
}

std::string TextUpToNul(const std::string& text) { return text.substr(0, text.find('\0')); }

}  // namespace halvorine
