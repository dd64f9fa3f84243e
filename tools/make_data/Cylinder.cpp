#include "Cylinder.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {
constexpr double kPi = 3.14159265358979323846;

std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6f", std::fabs(v) < 5e-7 ? 0.0 : v);
  return buffer;
}
}  // namespace

std::string CylinderX(int segments_per_quarter) {
  const int quarters = 4;
  const double height = kPi / 2;
  // Each quarter has its own vertices, so that its texture coordinates run
  // from 0 to 1 across it. At angle a the vertex lies at (-sin a, y, cos a):
  // the viewer's world transform mirrors x, so seen from inside, with the
  // camera looking along +z, the angle (and u) grows to the right and every
  // picture reads the right way round, picture k+1 continuing picture k.
  std::string vertices, normals, uvs, faces, face_normals, materials;
  int vertex_count = 0, face_count = 0;
  for (int q = 0; q < quarters; ++q) {
    for (int s = 0; s <= segments_per_quarter; ++s) {
      double u = static_cast<double>(s) / segments_per_quarter;
      double a = (q + u) * kPi / 2;
      double x = -std::sin(a), z = std::cos(a);
      for (int row = 0; row < 2; ++row) {
        double y = row == 0 ? height : 0.0;  // the top row of the picture first
        vertices += "  " + Number(x) + ";" + Number(y) + ";" + Number(z) + ";,\n";
        normals += "  " + Number(-x) + ";0.000000;" + Number(-z) + ";,\n";  // towards the axis
        uvs += "  " + Number(u) + ";" + Number(row == 0 ? 0.0 : 1.0) + ";,\n";
        ++vertex_count;
      }
    }
  }
  for (int q = 0; q < quarters; ++q) {
    int base = q * (segments_per_quarter + 1) * 2;
    for (int s = 0; s < segments_per_quarter; ++s) {
      int top0 = base + 2 * s, bottom0 = top0 + 1, top1 = top0 + 2, bottom1 = top0 + 3;
      std::string t1 = std::to_string(top0) + "," + std::to_string(top1) + "," + std::to_string(bottom1);
      std::string t2 = std::to_string(top0) + "," + std::to_string(bottom1) + "," + std::to_string(bottom0);
      faces += "  3;" + t1 + ";,\n  3;" + t2 + ";,\n";
      face_normals += "  3;" + t1 + ";,\n  3;" + t2 + ";,\n";
      materials += "  " + std::to_string(q) + ",\n  " + std::to_string(q) + ",\n";
      face_count += 2;
    }
  }
  auto close_list = [](std::string& list) { list.replace(list.size() - 2, 2, ";\n"); };
  close_list(vertices), close_list(normals), close_list(uvs), close_list(faces), close_list(face_normals);
  materials.replace(materials.size() - 2, 2, ";\n");

  std::string x = "xof 0303txt 0032\n\n";
  x += "// The panorama cylinder: four quarters, one picture each.\n\n";
  x += "Mesh Cylinder {\n " + std::to_string(vertex_count) + ";\n" + vertices;
  x += " " + std::to_string(face_count) + ";\n" + faces + "\n";
  x += " MeshNormals {\n  " + std::to_string(vertex_count) + ";\n" + normals;
  x += "  " + std::to_string(face_count) + ";\n" + face_normals + " }\n\n";
  x += " MeshTextureCoords {\n  " + std::to_string(vertex_count) + ";\n" + uvs + " }\n\n";
  x += " MeshMaterialList {\n  4;\n  " + std::to_string(face_count) + ";\n" + materials;
  for (int q = 0; q < quarters; ++q)
    x += "  Material Quarter" + std::to_string(q + 1) +
         " {\n   1.000000;1.000000;1.000000;1.000000;;\n   0.000000;\n   0.000000;0.000000;0.000000;;\n"
         "   0.000000;0.000000;0.000000;;\n  }\n";
  x += " }\n}\n";
  return x;
}
