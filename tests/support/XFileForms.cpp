#include "support/XFileForms.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "xfile/XFileTokens.h"

namespace halvorine::test {
namespace {

void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 255);
  out += static_cast<char>((v >> 8) & 255);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A number the binary form keeps as a DWORD: written without a point or an
// exponent, not negative, and small enough.
bool Whole(const std::string& text, double value) {
  return text.find_first_of(".eE") == std::string::npos && text[0] != '-' && value <= 4294967295.0;
}

}  // namespace

std::string BinaryX(const std::string& text_file, int float_bits) {
  std::string out = "xof 0303bin " + std::string(float_bits == 64 ? "0064" : "0032");
  auto tokens = xfile::TextXTokens(std::string_view(text_file).substr(16));
  std::vector<double> list;  // a run of numbers of one kind
  bool list_whole = false;
  auto flush = [&] {
    if (list.empty()) return;
    Put16(out, list_whole ? 6 : 7);
    Put32(out, static_cast<std::uint32_t>(list.size()));
    for (double number : list) {
      if (list_whole) {
        Put32(out, static_cast<std::uint32_t>(number));
      } else if (float_bits == 64) {
        double v = number;
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        Put32(out, static_cast<std::uint32_t>(bits));
        Put32(out, static_cast<std::uint32_t>(bits >> 32));
      } else {
        float v = static_cast<float>(number);
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Put32(out, bits);
      }
    }
    list.clear();
  };
  while (!tokens->AtEnd()) {
    xfile::XToken token = tokens->Next();
    using Kind = xfile::XToken::Kind;
    if (token.kind == Kind::kNumber) {
      bool whole = Whole(token.text, token.number);
      if (!list.empty() && whole != list_whole) flush();
      list_whole = whole;
      list.push_back(token.number);
      continue;
    }
    flush();
    switch (token.kind) {
      case Kind::kOpen: Put16(out, 10); break;
      case Kind::kClose: Put16(out, 11); break;
      case Kind::kGuid:
        Put16(out, 5);
        out += std::string(16, '\0');
        break;
      case Kind::kString: {
        std::string text = token.text.substr(1, token.text.size() - 2);
        Put16(out, 2);
        Put32(out, static_cast<std::uint32_t>(text.size()));
        out += text;
        Put32(out, 20);  // closed by a semicolon
        break;
      }
      default:
        if (token.text == "template") {
          Put16(out, 31);
        } else {
          Put16(out, 1);
          Put32(out, static_cast<std::uint32_t>(token.text.size()));
          out += token.text;
        }
    }
  }
  flush();
  return out;
}

std::string CompressedX(const std::string& x_file, std::size_t block) {
  const std::string body = x_file.substr(16);
  std::string form = x_file.substr(8, 4) == "txt " ? "tzip" : "bzip";
  std::string out = x_file.substr(0, 8) + form + x_file.substr(12, 4);
  Put32(out, static_cast<std::uint32_t>(x_file.size()));
  for (std::size_t at = 0; at < body.size(); at += block) {
    const std::size_t size = std::min(block, body.size() - at);
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
    const std::size_t history = std::min<std::size_t>(at, 32768);
    if (history) deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(body.data() + at - history), static_cast<uInt>(history));
    std::string packed(deflateBound(&z, static_cast<uLong>(size)), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    packed.resize(z.total_out);
    deflateEnd(&z);
    Put16(out, static_cast<std::uint32_t>(size));
    Put16(out, static_cast<std::uint32_t>(packed.size() + 2));
    out += "CK" + packed;
  }
  return out;
}

}  // namespace halvorine::test
