#pragma once
// What the settings store takes and hands back: empty, a text or a signed
// 32-bit integer.
#include <cstdint>
#include <string>
#include <variant>

namespace halvorine {

class SettingValue {
 public:
  SettingValue() = default;
  SettingValue(std::string text) : value_(std::move(text)) {}
  SettingValue(const char* text) : value_(std::string(text)) {}
  SettingValue(std::int32_t number) : value_(number) {}

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(value_); }
  bool IsText() const { return std::holds_alternative<std::string>(value_); }
  bool IsInteger() const { return std::holds_alternative<std::int32_t>(value_); }

  // Empty gives "", a text itself, an integer its decimal digits.
  std::string ToText() const;
  // A text is read as a number (rounded, halves to even); a text that is not
  // a number raises "Type mismatch", one out of range "Overflow".
  std::int32_t ToInteger() const;
  // A text read as a double; one that is not a number raises "Type mismatch".
  double ToDouble() const;

  bool operator==(const SettingValue&) const = default;

 private:
  std::variant<std::monostate, std::string, std::int32_t> value_;
};

// The part of a stored text before its first NUL: the form in which every
// reader but start-up uses a setting.
std::string TextUpToNul(const std::string& text);

}  // namespace halvorine
