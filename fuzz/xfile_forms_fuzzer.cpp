// The mesh reader, form against form: a text mesh it accepts is written
// again in the binary form (32- and 64-bit floats) and compressed, by the
// tests' own writer, and every form must give exactly the same mesh.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "xfile/XFile.h"
#include "support/XFileForms.h"

namespace {

bool Same(const halvorine::xfile::XMeshData& a, const halvorine::xfile::XMeshData& b) {
  return a.material_count == b.material_count && a.attributes == b.attributes && a.corners.size() == b.corners.size() &&
         (a.corners.empty() ||
          std::memcmp(a.corners.data(), b.corners.data(), a.corners.size() * sizeof a.corners[0]) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halvorine;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (size < 16 || text.compare(8, 4, "txt ") != 0) return 0;
  xfile::XMeshData mesh;
  std::string error;
  if (!xfile::ParseXFile(text, &mesh, &error)) return 0;
  const std::string binary32 = test::BinaryX(text, 32);
  for (const std::string& form : {binary32, test::BinaryX(text, 64), test::CompressedX(text), test::CompressedX(binary32)}) {
    xfile::XMeshData again;
    if (!xfile::ParseXFile(form, &again, &error) || !Same(mesh, again)) __builtin_trap();
  }
  return 0;
}
