/*
 * A seeded permutation table drives lattice gradient noise; operator() gives one octave, Fbm sums
 * octaves of it, and Around samples Fbm on a circle so that azimuth 0 and 2π meet.
 */
#pragma once
// Gradient noise in three dimensions. Sampled on a cylinder (cos, sin, y)
// it gives textures that wrap around 360 degrees without a seam.
#include <cmath>
#include <cstdint>

class Noise {
 public:
  // Shuffles 0..255 with a linear congruential step, so the same seed always yields the same table
  // and texture; the top bits are used for j.
  explicit Noise(std::uint32_t seed) {
    for (int i = 0; i < 256; ++i) perm_[i] = i;
    for (int i = 255; i > 0; --i) {
      seed = seed * 1664525u + 1013904223u;
      int j = static_cast<int>(seed >> 8) % (i + 1);
      int t = perm_[i];
      perm_[i] = perm_[j];
      perm_[j] = t;
    }
    // The copy lets lookups such as perm_[AA + 1] reach up to index 511 without wrapping.
    for (int i = 0; i < 256; ++i) perm_[256 + i] = perm_[i];
  }

  double operator()(double x, double y, double z) const {
    // Cells wrap every 256 units, so the noise repeats with that period.
    int X = static_cast<int>(std::floor(x)) & 255, Y = static_cast<int>(std::floor(y)) & 255,
        Z = static_cast<int>(std::floor(z)) & 255;
    x -= std::floor(x), y -= std::floor(y), z -= std::floor(z);
    double u = Fade(x), v = Fade(y), w = Fade(z);
    int A = perm_[X] + Y, AA = perm_[A] + Z, AB = perm_[A + 1] + Z;
    int B = perm_[X + 1] + Y, BA = perm_[B] + Z, BB = perm_[B + 1] + Z;
    return Lerp(w,
                Lerp(v, Lerp(u, Grad(perm_[AA], x, y, z), Grad(perm_[BA], x - 1, y, z)),
                     Lerp(u, Grad(perm_[AB], x, y - 1, z), Grad(perm_[BB], x - 1, y - 1, z))),
                Lerp(v, Lerp(u, Grad(perm_[AA + 1], x, y, z - 1), Grad(perm_[BA + 1], x - 1, y, z - 1)),
                     Lerp(u, Grad(perm_[AB + 1], x, y - 1, z - 1),
                          Grad(perm_[BB + 1], x - 1, y - 1, z - 1))));
  }

  // Fractal sum of `octaves` layers, roughly in -1..1.
  double Fbm(double x, double y, double z, int octaves, double gain = 0.5) const {
    double sum = 0, amplitude = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
      sum += amplitude * (*this)(x, y, z);
      norm += amplitude;
      amplitude *= gain;
      x *= 2, y *= 2, z *= 2;
    }
    // Dividing by the summed amplitudes makes the range independent of the octave count; 1.6
    // stretches the typical output towards -1..1.
    return sum / norm * 1.6;
  }

  // Fractal noise around the circle of azimuth `theta` at radius `scale`.
  double Around(double theta, double y, double scale, int octaves, double gain = 0.5) const {
    return Fbm(scale * std::cos(theta) + 100, scale * std::sin(theta) + 100, y, octaves, gain);
  }

 private:
  // 6t^5 - 15t^4 + 10t^3 has zero slope and curvature at both ends, hiding the cell borders.
  static double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
  static double Lerp(double t, double a, double b) { return a + t * (b - a); }
  static double Grad(int hash, double x, double y, double z) {
    int h = hash & 15;
    // The hash's low four bits choose two of the coordinates and their signs, a dot product with a
    // cube-edge direction.
    double u = h < 8 ? x : y, v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
  }
  int perm_[512];
};
