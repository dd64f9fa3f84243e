/*
 * Turns the unpacked body of a .x file into a stream of tokens, in either its text or its binary
 * form, behind one base class. The base keeps a one-token lookahead: Peek and AtEnd read ahead
 * into peeked_, and Next hands that token out before asking the subclass's Read for more.
 * TextTokens scans characters, skipping separators and comments and judging each word a number or
 * a name. BinaryTokens decodes little-endian WORD codes and hands out the values of integer and
 * float lists one per call. Both throw XParseError on malformed data.
 */
#include "xfile/XFileTokens.h"

#include <cstring>

#include "numbers/ByteOrder.h"
#include "numbers/DecimalNumber.h"

namespace halvorine::xfile {

// A held lookahead token goes out first, so Peek followed by Next yields that token exactly once;
// has_peeked_ going false keeps the moved-from peeked_ from being reused.
XToken XTokens::Next() {
  if (has_peeked_) {
    has_peeked_ = false;
    return std::move(peeked_);
  }
  XToken token;
  if (!Read(&token)) throw XParseError("unexpected end of file");
  return token;
}

// Going through Next means that at the end of the data this throws rather than returning an empty
// token.
const XToken& XTokens::Peek() {
  if (!has_peeked_) {
    peeked_ = Next();
    has_peeked_ = true;
  }
  return peeked_;
}

// Calls Read directly, so the end of the data gives true instead of throwing; a token read here is
// kept for the next Next or Peek.
bool XTokens::AtEnd() {
  if (has_peeked_) return false;
  XToken token;
  if (!Read(&token)) return true;
  peeked_ = std::move(token);
  has_peeked_ = true;
  return false;
}

// The held token is added because its units are already consumed and UnitsLeft no longer counts
// them.
std::size_t XTokens::Remaining() { return UnitsLeft() + (has_peeked_ ? 1 : 0); }

namespace {

class TextTokens final : public XTokens {
 public:
  explicit TextTokens(std::string_view text) : s_(text) {}

 protected:
  bool Read(XToken* token) override {
    SkipSpace();
    if (pos_ >= s_.size()) return false;
    char c = s_[pos_];
    if (c == '{' || c == '}') {
      ++pos_;
      token->kind = c == '{' ? XToken::Kind::kOpen : XToken::Kind::kClose;
      token->text = std::string(1, c);
      return true;
    }
    if (c == '"' || c == '<') {
      // There are no escapes: the first matching quote or '>' closes the token, so for "ab"
      // starting at position 3, end is 6, the text is the four characters "ab" with their quotes,
      // and pos_ becomes 7.
      std::size_t end = s_.find(c == '"' ? '"' : '>', pos_ + 1);
      if (end == std::string_view::npos) throw XParseError(c == '"' ? "unterminated string" : "unterminated GUID");
      token->kind = c == '"' ? XToken::Kind::kString : XToken::Kind::kGuid;
      token->text = std::string(s_.substr(pos_, end - pos_ + 1));  // quotes or angle brackets kept
      pos_ = end + 1;
      return true;
    }
    std::size_t start = pos_;
    // A word runs until a separator, a brace or a quote, so '<' or '#' inside a word stays part of
    // it.
    while (pos_ < s_.size() && !IsSeparator(s_[pos_]) && s_[pos_] != '{' && s_[pos_] != '}' && s_[pos_] != '"')
      ++pos_;
    std::string_view word = s_.substr(start, pos_ - start);
    numbers::DecimalRead read = numbers::ReadDecimal(word);
    // A word is a number only when the decimal reader accepts it and consumed all of it; "12abc"
    // stops after two of five characters and becomes a name.
    if (read.status == numbers::DecimalStatus::kOk && read.length == word.size()) {
      token->kind = XToken::Kind::kNumber;
      token->number = read.value;
    } else {
      token->kind = XToken::Kind::kName;
    }
    token->text = std::string(word);
    return true;
  }
  // Counts every character left, trailing blanks included, so it is only an upper bound.
  std::size_t UnitsLeft() const override { return s_.size() - pos_; }

 private:
  // ASCII white space only: the C library's idea of a blank follows the locale.
  static bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == ',' || c == ';';
  }
  void SkipSpace() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (IsSeparator(c)) {
        ++pos_;
      } else if (c == '#' || (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/')) {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }
  std::string_view s_;
  std::size_t pos_ = 0;
};

// The binary form: little-endian WORD tokens, some followed by a record.
class BinaryTokens final : public XTokens {
 public:
  // Only 64 bits selects doubles; Read treats any other width as 32-bit floats.
  BinaryTokens(std::string_view data, int float_bits) : d_(data), float_bytes_(float_bits / 8) {}

 protected:
  bool Read(XToken* token) override {
    for (;;) {
      if (list_left_ > 0) {  // the next value of an integer or float list
        --list_left_;
        token->kind = XToken::Kind::kNumber;
        if (list_is_float_) {
          token->number = float_bytes_ == 8 ? ReadDouble() : ReadFloat();
        } else {
          token->number = U32();
        }
        return true;
      }
      if (pos_ >= d_.size()) return false;
      std::uint32_t kind = U16();
      switch (kind) {
        case 1:  // a name
        case 2: {  // a string, closed by a separator token
          std::uint32_t length = U32();
          // Checked before substr, so a length running past the data throws instead of yielding a
          // short string.
          Need(length);
          token->kind = kind == 1 ? XToken::Kind::kName : XToken::Kind::kString;
          token->text = std::string(d_.substr(pos_, length));
          if (kind == 2) token->text = '"' + token->text + '"';  // as the text form writes it
          pos_ += length;
          if (kind == 2) {
            // The terminating separator: a token of its own (a WORD, as the
            // exporters write it), or a DWORD as the format's description
            // has it; the high half of that DWORD is no token (0) and goes too.
            std::uint32_t terminator = U16();
            if (terminator != 19 && terminator != 20) throw XParseError("a string without its terminator");
            if (d_.size() - pos_ >= 2 && d_[pos_] == 0 && d_[pos_ + 1] == 0) pos_ += 2;
          }
          return true;
        }
        case 3:  // an integer
          token->kind = XToken::Kind::kNumber;
          token->number = U32();
          return true;
        case 5:  // a GUID
          Need(16);
          pos_ += 16;
          token->kind = XToken::Kind::kGuid;
          token->text = "<guid>";
          return true;
        case 6:    // an integer list
        case 7: {  // a float list
          std::uint32_t count = U32();
          list_is_float_ = kind == 7;
          // Every value must be in the file before any is taken.
          std::size_t each = list_is_float_ ? static_cast<std::size_t>(float_bytes_) : 4;
          // Dividing the bytes left avoids overflow in count times each: with 10 bytes left and
          // 4-byte floats at most 2 values fit, so a count of 3 throws.
          if (count > (d_.size() - pos_) / each) throw XParseError("a list longer than the file");
          list_left_ = count;
          // The first value comes from the list branch at the top of the loop; a count of 0 just
          // goes on to the next WORD.
          continue;
        }
        case 10:
          token->kind = XToken::Kind::kOpen;
          token->text = "{";
          return true;
        case 11:
          token->kind = XToken::Kind::kClose;
          token->text = "}";
          return true;
        case 19:  // separators
        case 20:
          // Separators make no token; the loop reads on.
          continue;
        case 31:
          token->kind = XToken::Kind::kName;
          token->text = "template";
          return true;
        default:
          // Brackets, parentheses and the member types of templates.
          if ((kind >= 12 && kind <= 18) || (kind >= 40 && kind <= 52)) {
            token->kind = XToken::Kind::kOther;
            // For example, code 14 becomes the text "#14".
            token->text = "#" + std::to_string(kind);
            return true;
          }
          throw XParseError("unknown binary token " + std::to_string(kind));
      }
    }
  }
  // Values still pending from a list are added on top of their bytes, which keeps this an upper
  // bound.
  std::size_t UnitsLeft() const override { return d_.size() - pos_ + list_left_; }

 private:
  void Need(std::size_t bytes) const {
    // Compared against the bytes left rather than pos_ plus bytes, so a huge length cannot wrap.
    if (bytes > d_.size() - pos_) throw XParseError("unexpected end of file");
  }
  std::uint32_t U16() {
    Need(2);
    const auto v = static_cast<std::uint32_t>(numbers::LittleEndian(d_, pos_, 2));
    pos_ += 2;
    return v;
  }
  std::uint32_t U32() {
    Need(4);
    const auto v = static_cast<std::uint32_t>(numbers::LittleEndian(d_, pos_, 4));
    pos_ += 4;
    return v;
  }
  double ReadFloat() {
    std::uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  double ReadDouble() {
    // The low DWORD comes first, matching the 8 little-endian bytes of the double.
    std::uint64_t low = U32(), high = U32();
    std::uint64_t bits = high << 32 | low;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }

  std::string_view d_;
  std::size_t pos_ = 0;
  int float_bytes_;
  std::uint32_t list_left_ = 0;
  bool list_is_float_ = false;
};

}  // namespace

// Each tokenizer keeps only a view of body, so the caller's buffer must outlive it.
std::unique_ptr<XTokens> TextXTokens(std::string_view body) { return std::make_unique<TextTokens>(body); }

std::unique_ptr<XTokens> BinaryXTokens(std::string_view body, int float_bits) {
  return std::make_unique<BinaryTokens>(body, float_bits);
}

}  // namespace halvorine::xfile
