#pragma once
// One wide photo that goes all the way round, cut into the four square
// pictures of a panorama, so that it looks right on the viewer's cylinder
// (radius 1, height pi/2, seen from its axis at mid-height; each picture
// stretched over a quarter of the wall).
#include <array>

#include "pictures/Picture.h"

namespace halvorine::pictures {

enum class WidePhoto {
  kTooNarrow,        // less than 2:1 (and not a photo sphere)
  kSphere,           // 2:1 within 2 %: a 360 x 180 degree photo sphere (equirectangular)
  kTallerThanWall,   // between 2:1 and 4:1: the middle band is kept
  kWall,             // 4:1 or wider: the full height, padded above and below to a square
};
WidePhoto KindOfWidePhoto(int width, int height);

// The side of each quarter: a quarter of the photo's width (the pixels it
// has), at most 4096.
inline constexpr int kLargestQuarter = 4096;
int QuarterSide(int width, int height);

// Quarter k holds headings 90k to 90(k+1) degrees; the last column of the
// fourth meets the first of the first. `photo` must not be kTooNarrow.
std::array<Image, 4> CutIntoQuarters(const Image& photo);

}  // namespace halvorine::pictures
