// The mesh reader against an independent one (the Open Asset Import
// Library) on .x files written by other programs (tools/x_corpus.sh gathers
// them): what the viewer uses of a mesh must be the same. Each corner of
// each triangle: its position and texture coordinates, and the number of
// triangles of each material. The library turns the file into its own
// conventions (z and v mirrored, one vertex per face corner, the frames'
// transforms applied with PreTransformVertices), which the comparison undoes.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "xfile/XFile.h"

namespace halvorine::test {
namespace {

using Corner = std::array<long, 5>;  // x, y, z, u, v in thousandths

long Thousandths(double v) { return std::lround(v * 1000); }

struct Seen {
  std::vector<Corner> corners;  // sorted
  std::vector<std::size_t> triangles_per_material;  // sorted, materials with triangles only
};

Seen Ours(const xfile::XMeshData& mesh) {
  Seen seen;
  for (const auto& v : mesh.corners)
    seen.corners.push_back({Thousandths(v.position[0]), Thousandths(v.position[1]), Thousandths(v.position[2]),
                            Thousandths(v.uv[0]), Thousandths(v.uv[1])});
  std::map<std::uint32_t, std::size_t> per_material;
  for (std::uint32_t a : mesh.attributes) ++per_material[a];
  for (const auto& [material, count] : per_material) seen.triangles_per_material.push_back(count);
  std::sort(seen.corners.begin(), seen.corners.end());
  std::sort(seen.triangles_per_material.begin(), seen.triangles_per_material.end());
  return seen;
}

Seen Theirs(const aiScene& scene) {
  Seen seen;
  std::map<unsigned, std::size_t> per_material;
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh& mesh = *scene.mMeshes[m];
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      if (face.mNumIndices != 3) continue;  // points and lines: no triangle of ours
      ++per_material[mesh.mMaterialIndex];
      for (unsigned k = 0; k < 3; ++k) {
        const aiVector3D& p = mesh.mVertices[face.mIndices[k]];
        double u = 0, v = 0;
        if (mesh.HasTextureCoords(0)) {
          u = mesh.mTextureCoords[0][face.mIndices[k]].x;
          v = 1 - mesh.mTextureCoords[0][face.mIndices[k]].y;
        }
        seen.corners.push_back({Thousandths(p.x), Thousandths(p.y), Thousandths(-p.z), Thousandths(u), Thousandths(v)});
      }
    }
  }
  for (const auto& [material, count] : per_material) seen.triangles_per_material.push_back(count);
  std::sort(seen.corners.begin(), seen.corners.end());
  std::sort(seen.triangles_per_material.begin(), seen.triangles_per_material.end());
  return seen;
}

// Corners that differ by more than a rounding step.
std::size_t Mismatches(const std::vector<Corner>& a, const std::vector<Corner>& b) {
  std::size_t off = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    for (int k = 0; k < 5; ++k)
      if (std::abs(a[i][k] - b[i][k]) > 2) {
        ++off;
        break;
      }
  return off;
}

TEST(MeshesOfOtherPrograms, ReadAsAnIndependentReaderReadsThem) {
  const char* corpus = std::getenv("HALVORINE_X_CORPUS");
  ASSERT_TRUE(corpus && std::filesystem::is_directory(corpus)) << "no corpus: run tools/x_corpus.sh";
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension != ".x") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    xfile::XMeshData mesh;
    std::string error;
    const bool ours = xfile::ParseXFile(bytes, &mesh, &error);
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFile(entry.path().string(), aiProcess_Triangulate | aiProcess_PreTransformVertices);
    const bool theirs = scene && scene->mNumMeshes > 0;
    std::printf("%-32s ours: %-40s theirs: %s\n", name.c_str(),
                ours ? (std::to_string(mesh.attributes.size()) + " triangles").c_str() : error.c_str(),
                theirs ? "read" : importer.GetErrorString());
    EXPECT_EQ(ours, theirs) << (ours ? importer.GetErrorString() : error);
    if (!ours || !theirs) continue;
    const Seen a = Ours(mesh), b = Theirs(*scene);
    EXPECT_EQ(a.corners.size(), b.corners.size()) << "triangles";
    EXPECT_EQ(a.triangles_per_material, b.triangles_per_material) << "triangles of each material";
    EXPECT_EQ(Mismatches(a.corners, b.corners), 0u) << "corners whose place or texture coordinates differ";
    ++compared;
  }
  EXPECT_GE(compared, 8) << "too few meshes compared";
}

}  // namespace
}  // namespace halvorine::test
