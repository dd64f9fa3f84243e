#pragma once
#include <string>

// The cylinder the panoramas are shown on, as a text .x mesh: radius 1,
// height pi/2 (a quarter of the circumference, so square pictures keep their
// shape), its axis on y from 0 to pi/2, and four subsets, one quarter each.
std::string CylinderX(int segments_per_quarter);
