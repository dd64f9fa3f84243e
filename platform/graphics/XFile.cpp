#include "platform/graphics/XFile.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include "platform/DecimalNumber.h"

namespace halvorine::d3d {
namespace {

struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Tokens of the text form. Commas and semicolons only separate values, so
// they are dropped; the counts in the data say how many values follow.
class Tokens {
 public:
  explicit Tokens(const std::string& text) : s_(text) {}

  bool AtEnd() {
    SkipSpace();
    return pos_ >= s_.size();
  }
  std::string Peek() {
    std::size_t saved = pos_;
    std::string token = Next();
    pos_ = saved;
    return token;
  }
  std::string Next() {
    SkipSpace();
    if (pos_ >= s_.size()) throw ParseError("unexpected end of file");
    char c = s_[pos_];
    if (c == '{' || c == '}') return std::string(1, s_[pos_++]);
    if (c == '"') {
      std::size_t end = s_.find('"', pos_ + 1);
      if (end == std::string::npos) throw ParseError("unterminated string");
      std::string token = s_.substr(pos_, end - pos_ + 1);
      pos_ = end + 1;
      return token;
    }
    if (c == '<') {
      std::size_t end = s_.find('>', pos_);
      if (end == std::string::npos) throw ParseError("unterminated GUID");
      std::string token = s_.substr(pos_, end - pos_ + 1);
      pos_ = end + 1;
      return token;
    }
    std::size_t start = pos_;
    while (pos_ < s_.size() && !IsSeparator(s_[pos_]) && s_[pos_] != '{' && s_[pos_] != '}' && s_[pos_] != '"')
      ++pos_;
    return s_.substr(start, pos_ - start);
  }
  void Expect(const char* token) {
    std::string got = Next();
    if (got != token) throw ParseError(std::string("expected ") + token + ", found " + got);
  }
  double Number() {
    std::string token = Next();
    platform::DecimalRead read = platform::ReadDecimal(token);
    if (read.status != platform::DecimalStatus::kOk || read.length != token.size())
      throw ParseError("expected a number, found " + token);
    return read.value;
  }
  // A count of items that each take at least `tokens_each` more tokens: a
  // count the rest of the file cannot hold is an error, not an allocation.
  std::uint32_t Count(std::size_t tokens_each) {
    double value = Number();
    if (value < 0 || value != static_cast<std::uint32_t>(value)) throw ParseError("bad count");
    auto count = static_cast<std::uint32_t>(value);
    if (static_cast<double>(count) * tokens_each > static_cast<double>(s_.size() - pos_))
      throw ParseError("count larger than the file");
    return count;
  }
  std::uint32_t Index(std::uint32_t limit) {
    double value = Number();
    if (value < 0 || value >= limit || value != static_cast<std::uint32_t>(value)) throw ParseError("index out of range");
    return static_cast<std::uint32_t>(value);
  }

  // Skips the rest of an object whose "{" has been read.
  void SkipObject() {
    for (int depth = 1; depth > 0;) {
      std::string token = Next();
      if (token == "{") ++depth;
      if (token == "}") --depth;
    }
  }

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
  const std::string& s_;
  std::size_t pos_ = 0;
};

using Matrix = std::array<float, 16>;  // row vectors: p x M
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
  return r;
}

// Reads the optional name and the "{" that open an object.
void OpenObject(Tokens& t) {
  std::string token = t.Next();
  if (token != "{") t.Expect("{");
}

class Parser {
 public:
  Parser(const std::string& text, XMeshData* out) : t_(text), out_(out) {}

  void File() {
    while (!t_.AtEnd()) Object(kIdentity);
  }

 private:
  void Object(const Matrix& transform) {
    std::string type = t_.Next();
    if (type == "}" || type == "{") throw ParseError("unexpected " + type);
    if (type == "template") {
      OpenObject(t_);
      t_.SkipObject();
    } else if (type == "Mesh") {
      OpenObject(t_);
      Mesh(transform);
    } else if (type == "Frame") {
      OpenObject(t_);
      Frame(transform);
    } else {
      // Any other object (Header, a top-level Material, AnimationSet, ...).
      OpenObject(t_);
      t_.SkipObject();
    }
  }

  void Frame(const Matrix& parent) {
    Matrix local = kIdentity;
    for (;;) {
      std::string next = t_.Peek();
      if (next == "}") {
        t_.Next();
        return;
      }
      if (next == "{") {  // a reference to a frame or mesh defined elsewhere
        t_.Next();
        t_.SkipObject();
        continue;
      }
      if (next == "FrameTransformMatrix") {
        t_.Next();
        OpenObject(t_);
        for (float& v : local) v = static_cast<float>(t_.Number());
        t_.Expect("}");
        continue;
      }
      Object(Multiply(local, parent));
    }
  }

  void Mesh(const Matrix& transform) {
    std::uint32_t vertex_count = t_.Count(3);
    std::vector<std::array<float, 3>> positions(vertex_count);
    for (auto& p : positions) {
      float x = static_cast<float>(t_.Number()), y = static_cast<float>(t_.Number()),
            z = static_cast<float>(t_.Number());
      for (int j = 0; j < 3; ++j)
        p[j] = x * transform[0 * 4 + j] + y * transform[1 * 4 + j] + z * transform[2 * 4 + j] + transform[12 + j];
    }
    std::uint32_t face_count = t_.Count(4);
    std::vector<std::vector<std::uint32_t>> faces(face_count);
    for (auto& face : faces) {
      std::uint32_t n = t_.Count(1);
      if (n < 3) throw ParseError("a face with fewer than three corners");
      face.resize(n);
      for (auto& index : face) index = t_.Index(vertex_count);
    }

    std::vector<std::array<float, 3>> normals;
    std::vector<std::vector<std::uint32_t>> face_normals;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::uint32_t> face_materials;
    std::uint32_t materials = 0;
    bool has_material_list = false;

    for (;;) {
      std::string next = t_.Next();
      if (next == "}") break;
      if (next == "{") {
        t_.SkipObject();
        continue;
      }
      OpenObject(t_);
      if (next == "MeshNormals") {
        std::uint32_t n = t_.Count(3);
        normals.resize(n);
        for (auto& v : normals)
          for (float& c : v) c = static_cast<float>(t_.Number());
        std::uint32_t nf = t_.Count(4);
        if (nf != face_count) throw ParseError("normals for another number of faces");
        face_normals.resize(nf);
        for (std::uint32_t f = 0; f < nf; ++f) {
          std::uint32_t corners = t_.Count(1);
          if (corners != faces[f].size()) throw ParseError("normal face of another size");
          face_normals[f].resize(corners);
          for (auto& index : face_normals[f]) index = t_.Index(n);
        }
        t_.Expect("}");
      } else if (next == "MeshTextureCoords") {
        std::uint32_t n = t_.Count(2);
        if (n != vertex_count) throw ParseError("texture coordinates for another number of vertices");
        uvs.resize(n);
        for (auto& uv : uvs) uv = {static_cast<float>(t_.Number()), static_cast<float>(t_.Number())};
        t_.Expect("}");
      } else if (next == "MeshMaterialList") {
        has_material_list = true;
        materials = t_.Count(1);
        std::uint32_t n = t_.Count(1);
        if (n > face_count) throw ParseError("more face materials than faces");
        face_materials.resize(n);
        for (auto& m : face_materials) m = t_.Index(materials == 0 ? 1 : materials);
        if (materials == 0 && n > 0) throw ParseError("face materials without materials");
        // The materials themselves (or references to them): not used.
        for (std::string token = t_.Next(); token != "}"; token = t_.Next()) {
          if (token == "{") {
            t_.SkipObject();
          } else {
            OpenObject(t_);
            t_.SkipObject();
          }
        }
      } else {
        t_.SkipObject();
      }
    }

    // Faces beyond the material list take the list's last material.
    if (!face_materials.empty()) face_materials.resize(face_count, face_materials.back());
    std::uint32_t base = out_->material_count;
    out_->material_count += has_material_list ? materials : 1;

    // Normals turn with the frame (no translation).
    for (std::uint32_t f = 0; f < face_count; ++f) {
      const auto& face = faces[f];
      auto corner = [&](std::size_t k) {
        XVertex v{};
        std::memcpy(v.position, positions[face[k]].data(), sizeof v.position);
        if (!face_normals.empty()) {
          const auto& n = normals[face_normals[f][k]];
          for (int j = 0; j < 3; ++j)
            v.normal[j] = n[0] * transform[0 * 4 + j] + n[1] * transform[1 * 4 + j] + n[2] * transform[2 * 4 + j];
        }
        if (!uvs.empty()) std::memcpy(v.uv, uvs[face[k]].data(), sizeof v.uv);
        return v;
      };
      std::uint32_t attribute = base + (face_materials.empty() ? 0 : face_materials[f]);
      for (std::size_t k = 1; k + 1 < face.size(); ++k) {  // a fan of triangles
        out_->corners.push_back(corner(0));
        out_->corners.push_back(corner(k));
        out_->corners.push_back(corner(k + 1));
        out_->attributes.push_back(attribute);
      }
    }
  }

  Tokens t_;
  XMeshData* out_;
};

}  // namespace

bool ParseXFile(const std::string& bytes, XMeshData* mesh, std::string* error) {
  *mesh = XMeshData{};
  if (bytes.size() < 16 || bytes.compare(0, 4, "xof ") != 0) {
    *error = "not a .x file";
    return false;
  }
  std::string format = bytes.substr(8, 4);
  if (format != "txt ") {
    *error = "only the text form of .x is read (this file is \"" + format + "\")";
    return false;
  }
  try {
    std::string body = bytes.substr(16);
    Parser parser(body, mesh);
    parser.File();
  } catch (const ParseError& e) {
    *error = e.what();
    *mesh = XMeshData{};
    return false;
  }
  if (mesh->corners.empty()) {
    *error = "no mesh in the file";
    return false;
  }
  return true;
}

}  // namespace halvorine::d3d
