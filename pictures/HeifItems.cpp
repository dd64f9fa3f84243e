#include "pictures/HeifItems.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace halvorine::pictures {
namespace {

// A run of bytes read from the front, every read checked against its end.
class Reader {
 public:
  Reader(const std::string& bytes, std::uint64_t begin, std::uint64_t end) : bytes_(bytes), at_(begin), end_(end) {}
  bool Left(std::uint64_t n) const { return end_ - at_ >= n; }
  std::uint64_t At() const { return at_; }
  std::uint64_t End() const { return end_; }
  std::optional<std::uint64_t> Unsigned(int count) {
    if (!Left(static_cast<std::uint64_t>(count))) return std::nullopt;
    std::uint64_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 8 | static_cast<unsigned char>(bytes_[at_ + static_cast<std::uint64_t>(i)]);
    at_ += static_cast<std::uint64_t>(count);
    return v;
  }
  bool Skip(std::uint64_t n) {
    if (!Left(n)) return false;
    at_ += n;
    return true;
  }
  std::optional<std::string> Type() {
    if (!Left(4)) return std::nullopt;
    std::string t = bytes_.substr(at_, 4);
    at_ += 4;
    return t;
  }

 private:
  const std::string& bytes_;
  std::uint64_t at_, end_;
};

struct Box {
  std::string type;
  std::uint64_t body, end;  // the contents, after the header
};

// The boxes from `from` to `end`, in order; nullopt when a length does not
// fit what encloses it, or with `up_to_damage` the boxes before it (a file
// cut short in its picture data still has its item structure).
std::optional<std::vector<Box>> Boxes(const std::string& bytes, std::uint64_t from, std::uint64_t end,
                                      bool up_to_damage = false) {
  std::vector<Box> boxes;
  auto damaged = [&]() -> std::optional<std::vector<Box>> {
    if (up_to_damage) return boxes;
    return std::nullopt;
  };
  Reader r(bytes, from, end);
  while (r.At() < end) {
    const std::uint64_t start = r.At();
    auto size = r.Unsigned(4);
    auto type = r.Type();
    if (!size || !type) return damaged();
    std::uint64_t length = *size;
    if (length == 1) {
      auto large = r.Unsigned(8);
      if (!large) return damaged();
      length = *large;
    } else if (length == 0) {
      length = end - start;  // to the end of what encloses it
    }
    if (*type == "uuid" && !r.Skip(16)) return damaged();
    if (length < r.At() - start || length > end - start) return damaged();
    boxes.push_back({*type, r.At(), start + length});
    r.Skip(start + length - r.At());
  }
  return boxes;
}

const Box* First(const std::vector<Box>& boxes, const char* type) {
  for (const Box& b : boxes)
    if (b.type == type) return &b;
  return nullptr;
}

// The types libheif decodes as images.
bool IsImageType(const std::string& type) {
  for (const char* image : {"hvc1", "grid", "iden", "iovl", "av01", "vvc1"})
    if (type == image) return true;
  return false;
}

}  // namespace

bool HeifDerivedImagesNameImages(const std::string& bytes, std::string* why) {
  auto fail = [&](const std::string& reason) {
    *why = reason;
    return false;
  };
  auto top = Boxes(bytes, 0, bytes.size(), true);
  const Box* meta = nullptr;  // the last one: the library keeps the last
  for (const Box& b : *top)
    if (b.type == "meta") meta = &b;
  if (!meta) return true;  // nothing derived
  if (meta->end - meta->body < 4) return fail("the metadata box is cut short");
  auto inside = Boxes(bytes, meta->body + 4, meta->end);  // after its version and flags
  if (!inside) return fail("a box in the metadata is longer than the metadata");

  // Each item's type, as the library takes it: the first declaration of an ID.
  std::map<std::uint64_t, std::string> item_types;
  if (const Box* iinf = First(*inside, "iinf")) {
    Reader r(bytes, iinf->body, iinf->end);
    auto version = r.Unsigned(1);
    auto count = version && r.Unsigned(3) ? r.Unsigned(*version == 0 ? 2 : 4) : std::nullopt;
    if (!count) return fail("the item list is cut short");
    auto entries = *count == 0 ? std::vector<Box>{} : Boxes(bytes, r.At(), iinf->end);  // none read when it says none
    if (!entries) return fail("an item entry is longer than the item list");
    for (const Box& infe : *entries) {
      if (infe.type != "infe") continue;
      Reader e(bytes, infe.body, infe.end);
      auto infe_version = e.Unsigned(1);
      if (!infe_version || !e.Unsigned(3)) return fail("an item entry is cut short");
      std::optional<std::uint64_t> id;
      std::string type;  // none before version 2
      if (*infe_version <= 1) {
        id = e.Unsigned(2);
      } else {
        id = e.Unsigned(*infe_version == 2 ? 2 : 4);
        auto t = e.Unsigned(2) ? e.Type() : std::nullopt;
        if (!t) return fail("an item entry is cut short");
        type = *t;
      }
      if (!id) return fail("an item entry is cut short");
      item_types.emplace(*id, type);
    }
  }

  const Box* iref = First(*inside, "iref");
  if (!iref) return true;
  Reader r(bytes, iref->body, iref->end);
  auto version = r.Unsigned(1);
  if (!version || !r.Unsigned(3)) return fail("the item references are cut short");
  const int id_bytes = *version == 0 ? 2 : 4;
  // Read one after the other as the library reads them: each reference's
  // own length is not what places the next.
  while (r.At() < r.End()) {
    auto length = r.Unsigned(4);
    auto type = r.Type();
    if (!length || !type || (*length == 1 && !r.Skip(8)) || (*type == "uuid" && !r.Skip(16)))
      return fail("an item reference is cut short");
    auto from = r.Unsigned(id_bytes);
    auto count = r.Unsigned(2);
    if (!from || !count) return fail("an item reference is cut short");
    for (std::uint64_t i = 0; i < *count && r.At() < r.End(); ++i) {
      auto to = r.Unsigned(id_bytes);
      if (!to) return fail("an item reference is cut short");
      if (*type != "dimg") continue;
      auto declared = item_types.find(*to);
      if (declared == item_types.end() || !IsImageType(declared->second))
        return fail("image " + std::to_string(*from) + " is made from item " + std::to_string(*to) +
                    ", which is no image");
    }
  }
  return true;
}

}  // namespace halvorine::pictures
