// The .x mesh reader: text, binary and compressed forms.
#include <cstddef>
#include <cstdint>
#include <string>

#include "xfile/XFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  halvorine::xfile::XMeshData mesh;
  std::string error;
  if (halvorine::xfile::ParseXFile(std::string(reinterpret_cast<const char*>(data), size), &mesh, &error)) {
    // What the loader promises its caller.
    if (mesh.corners.size() != mesh.attributes.size() * 3) __builtin_trap();
    for (std::uint32_t attribute : mesh.attributes)
      if (attribute >= mesh.material_count) __builtin_trap();
  }
  return 0;
}
