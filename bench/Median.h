#pragma once
// The middle of a set of timings: steadier than the mean on a noisy machine.
#include <algorithm>
#include <vector>

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
