/*
 * Holds RGB colours as 0..1 doubles, with blending and a cubic easing step for the generators.
 */
#pragma once
#include <algorithm>
#include <cmath>

struct Color {
  double r = 0, g = 0, b = 0;
};
inline Color Rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
inline Color Mix(Color a, Color b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Color operator+(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Color operator*(Color a, double k) { return {a.r * k, a.g * k, a.b * k}; }
/* Swapping e0 and e1 gives a falling edge, which callers use. */
inline double SmoothStep(double e0, double e1, double x) {
  double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}
