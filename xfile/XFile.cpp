#include "xfile/XFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "xfile/XFileMszip.h"
#include "xfile/XFileTokens.h"

namespace halvorine::xfile {
namespace {

using ParseError = XParseError;

// Frames inside frames deeper than any modelling program writes: a file
// that nests further is refused rather than exhausting the stack.
constexpr int kMaxFrameDepth = 128;

// The parser's view of the tokens: names and braces by their text, numbers
// checked before they become counts or indexes.
class Tokens {
 public:
  explicit Tokens(std::unique_ptr<XTokens> source) : t_(std::move(source)) {}

  bool AtEnd() { return t_->AtEnd(); }
  std::string Peek() { return t_->Peek().text; }
  bool PeekIsNumber() { return t_->Peek().kind == XToken::Kind::kNumber; }
  std::string Next() { return t_->Next().text; }
  void Expect(const char* token) {
    XToken got = t_->Next();
    if (got.text != token) throw ParseError(std::string("expected ") + token + ", found " + got.text);
  }
  double Number() {
    XToken token = t_->Next();
    if (token.kind != XToken::Kind::kNumber) throw ParseError("expected a number, found " + token.text);
    return token.number;
  }
  // A count of items that each take at least `tokens_each` more tokens: a
  // count the rest of the file cannot hold is an error, not an allocation.
  std::uint32_t Count(std::size_t tokens_each) {
    std::uint32_t count = WholeNumber(Number(), "count");
    if (static_cast<std::uint64_t>(count) * tokens_each > t_->Remaining())
      throw ParseError("count larger than the file");
    return count;
  }
  std::uint32_t Index(std::uint32_t limit) {
    std::uint32_t index = WholeNumber(Number(), "index");
    if (index >= limit) throw ParseError("index out of range");
    return index;
  }

  // Skips the rest of an object whose "{" has been read.
  void SkipObject() {
    for (int depth = 1; depth > 0;) {
      XToken token = t_->Next();
      if (token.kind == XToken::Kind::kOpen) ++depth;
      if (token.kind == XToken::Kind::kClose) --depth;
    }
  }

 private:
  // Checked before any conversion: NaN, infinities, fractions, negative or
  // huge values are no count or index.
  static std::uint32_t WholeNumber(double value, const char* what) {
    if (!(value >= 0 && value <= 4294967295.0) || value != static_cast<double>(static_cast<std::uint64_t>(value)))
      throw ParseError(std::string("bad ") + what);
    return static_cast<std::uint32_t>(value);
  }
  std::unique_ptr<XTokens> t_;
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
  Parser(std::unique_ptr<XTokens> tokens, XMeshData* out) : t_(std::move(tokens)), out_(out) {}

  void File() {
    while (!t_.AtEnd()) Object(kIdentity, 0);
  }

 private:
  void Object(const Matrix& transform, int depth) {
    std::string type = t_.Next();
    if (type == "}" || type == "{") throw ParseError("unexpected " + type);
    if (type == "template") {
      OpenObject(t_);
      t_.SkipObject();
    } else if (type == "Mesh") {
      OpenObject(t_);
      Mesh(transform);
    } else if (type == "Frame") {
      if (depth >= kMaxFrameDepth) throw ParseError("frames nested too deeply");
      OpenObject(t_);
      Frame(transform, depth + 1);
    } else {
      // Any other object (Header, a top-level Material, AnimationSet, ...).
      OpenObject(t_);
      t_.SkipObject();
    }
  }

  void Frame(const Matrix& parent, int depth) {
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
      Object(Multiply(local, parent), depth);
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
        // Each material is an object or a reference: at least three tokens.
        materials = t_.Count(3);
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
    // A list of no materials is as no list. The meshes without one share a
    // single default material (as an independent reader takes a file of
    // several such meshes), made where the first of them stands.
    std::uint32_t base;
    if (has_material_list && materials > 0) {
      base = out_->material_count;
      out_->material_count += materials;
    } else {
      if (!default_material_) default_material_ = out_->material_count++;
      base = *default_material_;
    }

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
  std::optional<std::uint32_t> default_material_;
};

}  // namespace

bool ParseXFile(const std::string& bytes, XMeshData* mesh, std::string* error) {
  *mesh = XMeshData{};
  // "xof ", the version, the form and the size of floats.
  if (bytes.size() < 16 || bytes.compare(0, 4, "xof ") != 0) {
    *error = "not a .x file";
    return false;
  }
  const std::string form = bytes.substr(8, 4), float_size = bytes.substr(12, 4);
  const bool text = form == "txt " || form == "tzip", compressed = form == "tzip" || form == "bzip";
  if (!text && form != "bin " && form != "bzip") {
    *error = "an unknown form of .x file (\"" + form + "\")";
    return false;
  }
  if (!text && float_size != "0032" && float_size != "0064") {
    *error = "floats of an unknown size (\"" + float_size + "\")";
    return false;
  }
  std::string unpacked;
  std::string_view body = std::string_view(bytes).substr(16);
  if (compressed) {
    if (!UnpackMszip(body, kMaxUnpackedBytes, &unpacked, error)) return false;
    body = unpacked;
  }
  try {
    Parser parser(text ? TextXTokens(body) : BinaryXTokens(body, float_size == "0064" ? 64 : 32), mesh);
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

XMeshSubsets SortedBySubset(const XMeshData& mesh) {
  std::vector<std::size_t> order(mesh.attributes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return mesh.attributes[a] < mesh.attributes[b]; });
  XMeshSubsets sorted;
  sorted.corners.reserve(mesh.corners.size());
  for (std::size_t t : order) {
    auto& range = sorted.ranges[mesh.attributes[t]];
    if (range.second == 0) range.first = static_cast<int>(sorted.corners.size());
    range.second += 3;
    sorted.corners.insert(sorted.corners.end(), mesh.corners.begin() + static_cast<std::ptrdiff_t>(3 * t),
                          mesh.corners.begin() + static_cast<std::ptrdiff_t>(3 * t + 3));
  }
  return sorted;
}

XFileRead ReadXFile(const std::string& path, XMeshData* mesh) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return XFileRead::kUnreadable;
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxUnpackedBytes) return XFileRead::kInvalid;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return XFileRead::kUnreadable;
  std::string error;
  return ParseXFile(bytes, mesh, &error) ? XFileRead::kRead : XFileRead::kInvalid;
}

}  // namespace halvorine::xfile
