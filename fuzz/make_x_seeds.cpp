// Writes the mesh's binary and compressed forms as fuzzing seeds.
#include <fstream>
#include <iostream>
#include <sstream>

#include "support/XFileForms.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_x_seeds CYLINDER.x OUTPUT_FOLDER\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string out = argv[2];
  using halvorine::test::BinaryX;
  using halvorine::test::CompressedX;
  std::ofstream(out + "/binary32.x", std::ios::binary) << BinaryX(text.str(), 32);
  std::ofstream(out + "/binary64.x", std::ios::binary) << BinaryX(text.str(), 64);
  std::ofstream(out + "/compressed-text.x", std::ios::binary) << CompressedX(text.str());
  std::ofstream(out + "/compressed-binary.x", std::ios::binary) << CompressedX(BinaryX(text.str(), 32), 2000);
  return 0;
}
