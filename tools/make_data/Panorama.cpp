#include "Panorama.h"

#include <cmath>
#include <functional>

#include "Color.h"
#include "Noise.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Where a pixel lies: azimuth, and its height relative to the horizon.
struct Place {
  double theta;      // 0..2pi around the cylinder
  double elevation;  // 0 at the horizon, 1 at the top row; negative below the horizon
  double depth;      // 0 at the horizon, 1 at the bottom row (below the horizon only)
};

// Distance along a horizontal plane seen at `angle_fraction` of 45 degrees
// from the horizon: how far away a point of the ground or of a cloud layer is.
double PlaneDistance(double angle_fraction) {
  return 1.0 / std::tan(std::max(angle_fraction, 0.004) * kPi / 4);
}

// Noise on a horizontal plane, at the point `distance` away in direction theta.
double PlaneNoise(const Noise& noise, double theta, double distance, double scale, double seed,
                  int octaves) {
  return noise.Fbm(distance * std::cos(theta) * scale + 50, distance * std::sin(theta) * scale + 50,
                   seed, octaves);
}

double AngleBetween(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 2 * kPi);
  return d > kPi ? 2 * kPi - d : d;
}

struct Sky {
  Color zenith, horizon, glow;
  double sun_theta, sun_elevation, glow_width, sun_radius;
  Color sun;
  double cloud_amount;  // 0 none .. 1 overcast
  Color cloud_light, cloud_shade;
};

Color SkyColor(const Sky& sky, const Noise& noise, double theta, double e) {
  e = std::max(e, 0.0);
  Color c = Mix(sky.horizon, sky.zenith, std::pow(e, 0.55));
  double dt = AngleBetween(theta, sky.sun_theta);
  double de = e - sky.sun_elevation;
  double dist = std::sqrt(dt * dt + de * de * 2.2);
  c = c + sky.glow * (std::exp(-dist * dist / (sky.glow_width * sky.glow_width)) * 0.8);
  c = c + sky.glow * (std::exp(-dist / (sky.glow_width * 3)) * 0.25 * (1 - e));
  if (sky.cloud_amount > 0) {
    // Clouds lie on a plane above the land, so they flatten towards the horizon.
    double distance = PlaneDistance(e + 0.03);
    double n = PlaneNoise(noise, theta, distance, 0.9, 7.5, 6);
    double cover = SmoothStep(0.55 - sky.cloud_amount, 0.95 - sky.cloud_amount, n);
    cover *= SmoothStep(0.0, 0.12, e);
    double shade = SmoothStep(-0.3, 0.5, PlaneNoise(noise, theta, distance, 0.9, 9.5, 4) - (n - 0.5) * 0.8);
    Color cloud = Mix(sky.cloud_shade, sky.cloud_light, shade);
    cloud = cloud + sky.glow * (std::exp(-dist * dist / (sky.glow_width * sky.glow_width * 4)) * 0.5);
    c = Mix(c, cloud, cover);
  }
  if (dist < sky.sun_radius) c = Mix(c, sky.sun, SmoothStep(sky.sun_radius, sky.sun_radius * 0.8, dist));
  return c;
}

struct Ridge {
  double base, amplitude, scale, seed;
  double plateau;  // > 0 flattens the tops into mesas
  Color color, lit;
  double haze;  // how much the horizon colour veils it
};

double RidgeHeight(const Ridge& ridge, const Noise& noise, double theta) {
  double n = noise.Around(theta, ridge.seed, ridge.scale, 7, 0.52);
  if (ridge.plateau > 0) n = std::min(n, ridge.plateau) + 0.15 * std::max(0.0, n - ridge.plateau);
  return ridge.base + ridge.amplitude * n;
}

Color RidgeColor(const Ridge& ridge, const Noise& noise, const Sky& sky, double theta, double e,
                 double top) {
  double n = noise.Around(theta * 1.0, e * 18 + ridge.seed, 18.0, 5);
  // Slopes facing the sun are lit.
  double facing = std::cos(theta - sky.sun_theta) * 0.5 + 0.5;
  Color c = Mix(ridge.color, ridge.lit, facing * 0.6 + n * 0.25);
  // Snow or sunlit rims near the top.
  double rim = SmoothStep(0.02, 0.0, top - e);
  c = Mix(c, ridge.lit, rim * 0.35);
  return Mix(c, sky.horizon, ridge.haze);
}

// Sky and ridges above the horizon, nearest ridge last in the list.
Color Landscape(const Sky& sky, const std::vector<Ridge>& ridges, const Noise& noise, double theta,
                double e) {
  for (auto it = ridges.rbegin(); it != ridges.rend(); ++it) {
    double top = RidgeHeight(*it, noise, theta);
    if (e < top) return RidgeColor(*it, noise, sky, theta, e, top);
  }
  return SkyColor(sky, noise, theta, e);
}

using Painter = std::function<Color(const Place&)>;

Painter Ardune() {  // an alpine lake at sunset
  static Noise noise(11);
  static Sky sky{Rgb(38, 56, 112), Rgb(246, 170, 102), Rgb(255, 150, 60), 0.9, 0.06, 0.35, 0.035,
                 Rgb(255, 236, 190), 0.35, Rgb(255, 214, 180), Rgb(120, 92, 120)};
  static std::vector<Ridge> ridges{
      {0.16, 0.34, 2.0, 3.0, 0, Rgb(96, 86, 130), Rgb(236, 170, 150), 0.45},
      {0.08, 0.22, 2.6, 7.0, 0, Rgb(58, 56, 96), Rgb(190, 120, 110), 0.25},
      {0.02, 0.07, 4.0, 13.0, 0, Rgb(26, 40, 44), Rgb(70, 80, 60), 0.08}};
  return [](const Place& p) {
    if (p.elevation >= 0) return Landscape(sky, ridges, noise, p.theta, p.elevation);
    // The lake mirrors sky and mountains, broken by small ripples.
    double ripple = PlaneNoise(noise, p.theta, PlaneDistance(p.depth), 6.0, 2.5, 3) * 0.01 * (0.3 + p.depth);
    double mirrored = p.depth * 0.9 + ripple;
    Color reflection = Landscape(sky, ridges, noise, p.theta + ripple * 2, mirrored);
    Color water = Mix(reflection * 0.82, Rgb(20, 40, 60), 0.15 + p.depth * 0.35);
    // The near shore: dark grass and stones.
    double shore = 0.78 + 0.08 * noise.Around(p.theta, 5, 3.0, 5);
    if (p.depth > shore) {
      double n = PlaneNoise(noise, p.theta, PlaneDistance(p.depth), 12.0, 4.5, 5);
      return Mix(Rgb(40, 52, 30), Rgb(92, 84, 58), 0.5 + 0.5 * n);
    }
    return water;
  };
}

Painter Belwick() {  // green rolling hills at midday
  static Noise noise(23);
  static Sky sky{Rgb(44, 110, 196), Rgb(196, 226, 245), Rgb(255, 250, 230), 3.6, 0.8, 0.25, 0.02,
                 Rgb(255, 255, 245), 0.55, Rgb(255, 255, 255), Rgb(160, 172, 190)};
  static std::vector<Ridge> ridges{
      {0.06, 0.08, 1.6, 5.0, 0, Rgb(110, 140, 150), Rgb(150, 180, 170), 0.45},
      {0.03, 0.06, 2.2, 9.0, 0, Rgb(70, 120, 60), Rgb(130, 170, 80), 0.18},
      {0.005, 0.04, 3.0, 15.0, 0, Rgb(60, 110, 45), Rgb(120, 165, 70), 0.05}};
  return [](const Place& p) {
    if (p.elevation >= 0) {
      Color c = Landscape(sky, ridges, noise, p.theta, p.elevation);
      // Dark copses of trees on the nearest hills.
      double top = RidgeHeight(ridges.back(), noise, p.theta);
      if (p.elevation < top) {
        double trees = noise.Around(p.theta, p.elevation * 90, 70.0, 3);
        if (trees > 0.45) c = Mix(c, Rgb(30, 62, 30), 0.8);
      }
      return c;
    }
    // Meadows and fields, seen in perspective on the plain.
    double distance = PlaneDistance(p.depth);
    double field = PlaneNoise(noise, p.theta, distance, 0.35, 1.5, 3);
    Color grass = Mix(Rgb(86, 140, 52), Rgb(178, 184, 84), SmoothStep(0.0, 0.25, field));
    double detail = PlaneNoise(noise, p.theta, distance, 6.0, 3.5, 4);
    grass = grass * (0.85 + 0.15 * detail * SmoothStep(0.0, 0.3, p.depth));
    return Mix(grass, Rgb(150, 185, 170), (1 - p.depth) * 0.25 * (1 - p.depth));
  };
}

Painter Corrath() {  // red mesas in the desert at dusk
  static Noise noise(37);
  static Sky sky{Rgb(40, 30, 90), Rgb(250, 140, 96), Rgb(255, 110, 80), 5.2, 0.02, 0.45, 0.04,
                 Rgb(255, 220, 170), 0.2, Rgb(250, 170, 170), Rgb(110, 70, 110)};
  static std::vector<Ridge> ridges{
      {0.02, 0.45, 1.8, 4.0, 0.3, Rgb(130, 70, 80), Rgb(220, 120, 90), 0.35},
      {-0.02, 0.6, 2.4, 8.0, 0.3, Rgb(120, 50, 40), Rgb(214, 110, 64), 0.1}};
  return [](const Place& p) {
    if (p.elevation >= 0) {
      Color c = Landscape(sky, ridges, noise, p.theta, p.elevation);
      // Horizontal rock strata on the mesas.
      if (p.elevation < RidgeHeight(ridges.back(), noise, p.theta))
        c = c * (0.9 + 0.1 * std::sin(p.elevation * 160 + noise.Around(p.theta, 1, 8.0, 2) * 3));
      return c;
    }
    // Dunes with wind ripples.
    double distance = PlaneDistance(p.depth);
    double dune = PlaneNoise(noise, p.theta, distance, 0.4, 2.5, 4);
    double ripple = 0.5 + 0.5 * std::sin(distance * std::cos(p.theta) * 9 + dune * 10) *
                              SmoothStep(0.05, 0.4, p.depth);
    Color sand = Mix(Rgb(150, 84, 60), Rgb(232, 150, 96), SmoothStep(-0.4, 0.6, dune));
    sand = sand * (0.92 + 0.08 * ripple);
    return Mix(sand, Rgb(200, 120, 110), (1 - p.depth) * 0.3);
  };
}

Painter Delmory() {  // the sea at twilight, with the moon rising
  static Noise noise(53);
  static Sky sky{Rgb(16, 28, 70), Rgb(150, 170, 200), Rgb(255, 240, 200), 2.2, 0.28, 0.18, 0.045,
                 Rgb(252, 250, 232), 0.18, Rgb(200, 200, 220), Rgb(60, 70, 110)};
  static std::vector<Ridge> ridges{
      {-0.05, 0.10, 1.5, 6.0, 0, Rgb(50, 60, 90), Rgb(90, 100, 130), 0.35}};  // a distant headland
  return [](const Place& p) {
    if (p.elevation >= 0) {
      Color c = Landscape(sky, ridges, noise, p.theta, p.elevation);
      // Stars in the darker upper sky.
      double star = noise(p.theta * 700, p.elevation * 700, 3.3);
      if (star > 0.72 && p.elevation > 0.35) c = Mix(c, Rgb(255, 255, 240), (star - 0.72) * 4);
      return c;
    }
    double shore = 0.62 + 0.1 * noise.Around(p.theta, 2, 2.5, 5);
    if (p.depth > shore) {  // the beach
      double wet = SmoothStep(shore + 0.05, shore, p.depth);
      double grain = PlaneNoise(noise, p.theta, PlaneDistance(p.depth), 30.0, 6.5, 3);
      Color sand = Mix(Rgb(120, 120, 130), Rgb(170, 162, 150), 0.5 + 0.4 * grain);
      return Mix(sand, Rgb(70, 80, 100), wet * 0.7);
    }
    // Waves, and the moon's glitter path across them.
    double wave = PlaneNoise(noise, p.theta, PlaneDistance(p.depth), 3.0, 8.5, 4) *
                  SmoothStep(0.0, 0.15, p.depth);
    Color water = Mix(Rgb(22, 40, 74), Rgb(70, 96, 130), 0.5 + 0.5 * wave);
    water = Mix(water, sky.horizon, (1 - p.depth) * 0.35 * (1 - p.depth));
    double path = std::exp(-std::pow(AngleBetween(p.theta, sky.sun_theta) / (0.04 + p.depth * 0.12), 2));
    if (wave > 0.1) water = Mix(water, Rgb(250, 246, 220), path * SmoothStep(0.1, 0.5, wave));
    return water;
  };
}

}  // namespace

QImage RenderPanorama(const std::string& set_name, int width, int height) {
  Painter paint = set_name == "Ardune"    ? Ardune()
                  : set_name == "Belwick" ? Belwick()
                  : set_name == "Corrath" ? Corrath()
                                          : Delmory();
  QImage image(width, height, QImage::Format_RGB888);
  const double horizon = height * 0.54;
  for (int y = 0; y < height; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      Place place{2 * kPi * x / width, (horizon - y) / horizon,
                  y > horizon ? (y - horizon) / (height - horizon) : 0};
      Color c = paint(place);
      line[3 * x] = static_cast<uchar>(std::clamp(c.r, 0.0, 1.0) * 255 + 0.5);
      line[3 * x + 1] = static_cast<uchar>(std::clamp(c.g, 0.0, 1.0) * 255 + 0.5);
      line[3 * x + 2] = static_cast<uchar>(std::clamp(c.b, 0.0, 1.0) * 255 + 0.5);
    }
  }
  return image;
}
