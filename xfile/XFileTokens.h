#pragma once
// The tokens of a .x file, in its text or binary form: names, numbers,
// strings, GUIDs and braces. Separators (commas, semicolons) only separate
// values in both forms and are dropped; the counts in the data say how many
// values follow.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorine::xfile {

struct XParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct XToken {
  enum class Kind { kName, kNumber, kString, kGuid, kOpen, kClose, kOther };
  Kind kind = Kind::kOther;
  std::string text;   // as written: names, "strings", <GUIDs>, { and }
  double number = 0;  // numbers
};

class XTokens {
 public:
  virtual ~XTokens() = default;
  // The next token; XParseError at the end of the data.
  XToken Next();
  const XToken& Peek();
  bool AtEnd();
  // An upper bound on the tokens still to come: every token takes at least
  // one unit (a character, or a byte of the binary form) of what is left.
  std::size_t Remaining();

 protected:
  virtual bool Read(XToken* token) = 0;  // false at the end of the data
  virtual std::size_t UnitsLeft() const = 0;

 private:
  bool has_peeked_ = false;
  XToken peeked_;
};

// The text form, after the 16-byte header.
std::unique_ptr<XTokens> TextXTokens(std::string_view body);
// The binary form, after the 16-byte header; floats of 32 or 64 bits.
std::unique_ptr<XTokens> BinaryXTokens(std::string_view body, int float_bits);

}  // namespace halvorine::xfile
