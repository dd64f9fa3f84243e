// Texture loading: four large JPEGs to textures of 1024 and 2048 texels,
// decoded at the smallest sufficient DCT scale (as the viewer does) against
// the plain way, a full-size decode and then the resampling.
// Usage: bench_texture_loading PICTURE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Median.h"

#include "platform/graphics/Picture.h"

using namespace halvorine::d3d;
using Clock = std::chrono::steady_clock;

namespace {

// Everything a texture needs: decode, resample, mip chain.
double LoadAll(const std::vector<std::string>& paths, int size, bool scaled_decode) {
  auto start = Clock::now();
  for (const std::string& path : paths) {
    Image picture;
    std::string error;
    // The plain way asks for nothing smaller than the file itself.
    if (!DecodePicture(path, scaled_decode ? size : 0, scaled_decode ? size : 0, &picture, &error)) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      std::exit(1);
    }
    Image texture = Resample(picture, size, size);
    std::vector<Image> mips = MipChain(texture);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths(argv + 1, argv + argc);
  if (paths.empty()) {
    std::fprintf(stderr, "usage: %s PICTURE...\n", argv[0]);
    return 2;
  }
  const int runs = 5;
  std::printf("texture loading: %zu pictures, median of %d runs\n", paths.size(), runs);
  std::printf("%-10s %14s %14s %8s\n", "texture", "scaled (ms)", "plain (ms)", "ratio");
  for (int size : {1024, 2048}) {
    std::vector<double> scaled, plain;
    for (int i = 0; i < runs; ++i) {
      scaled.push_back(LoadAll(paths, size, true));
      plain.push_back(LoadAll(paths, size, false));
    }
    double s = Median(scaled), p = Median(plain);
    std::printf("%4d x %-4d %14.1f %14.1f %7.2fx\n", size, size, s, p, p / s);
  }
  return 0;
}
