#pragma once
// Reads meshes from the DirectX .x file format, in its text, binary (32- or
// 64-bit floats) and compressed forms: vertices, faces, normals, texture
// coordinates and the material of each face, with frame transforms applied;
// all meshes of a file make one.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace halvorine::xfile {

struct XVertex {
  float position[3];
  float normal[3];
  float uv[2];
};

struct XMeshData {
  // Triangles as three corners each; triangle t has material attributes[t].
  std::vector<XVertex> corners;
  std::vector<std::uint32_t> attributes;
  std::uint32_t material_count = 0;
};

// The most a compressed file may unpack to, and the most of a plain file
// that is read.
inline constexpr std::size_t kMaxUnpackedBytes = 64u << 20;

// False, with a reason, for a file that is not a well-formed .x mesh.
bool ParseXFile(const std::string& bytes, XMeshData* mesh, std::string* error);

// A mesh file read whole and parsed: kUnreadable when it cannot be read,
// kInvalid when it is no well-formed mesh or larger than kMaxUnpackedBytes.
enum class XFileRead { kRead, kUnreadable, kInvalid };
XFileRead ReadXFile(const std::string& path, XMeshData* mesh);

// A mesh's corners ordered by material, so that each subset is drawn with
// one call: for each material, its first corner and its corner count.
struct XMeshSubsets {
  std::vector<XVertex> corners;
  std::map<std::uint32_t, std::pair<int, int>> ranges;
};
XMeshSubsets SortedBySubset(const XMeshData& mesh);

}  // namespace halvorine::xfile
