#pragma once
// One wide photo that goes all the way round, cut into the four square
// pictures of a panorama, so that it looks right on the viewer's cylinder
// (radius 1, height pi/2, seen from its axis at mid-height; each picture
// stretched over a quarter of the wall).
#include <array>

#include "pictures/PanoramaXmp.h"
#include "pictures/Picture.h"

namespace halvorine::pictures {

enum class WidePhoto {
  kTooNarrow,        // less than 2:1 (and not a photo sphere)
  kSphere,           // 2:1 within 2 %: a 360 x 180 degree photo sphere (equirectangular)
  kTallerThanWall,   // between 2:1 and 4:1: the middle band is kept
  kWall,             // 4:1 or wider: the full height, padded above and below to a square
};
WidePhoto KindOfWidePhoto(int width, int height);

// The heading the viewer faces as a panorama starts (the turn of the
// cylinder, in degrees, faces that heading of the quarters): the first
// panorama of a run starts at 220 degrees, each one after it at 0.
inline constexpr float kFirstPanoramaStartHeading = 220;
inline constexpr float kLaterPanoramaStartHeading = 0;

// The side of each quarter: a quarter of the photo's width (the pixels it
// has), at most 4096.
inline constexpr int kLargestQuarter = 4096;
int QuarterSide(int width, int height);

// Quarter k holds headings 90k to 90(k+1) degrees; the last column of the
// fourth meets the first of the first. `photo` must not be kTooNarrow.
std::array<Image, 4> CutIntoQuarters(const Image& photo);

// A photo that covers part of the way round (or all of it), placed by
// where it lies in its full panorama (`where`: its own properties, or made
// from the degrees the user gives): quarter k column u shows the heading
// 90(k + u) + `turn` degrees of the full panorama. Rows follow the photo's
// projection; what the photo does not cover is filled with its edge
// colours fading into its mean colour.
std::array<Image, 4> CutPlacedPhoto(const Image& photo, const PanoramaXmp& where, double turn);

// The side of each quarter for a placed photo: the photo's own pixels per
// quarter turn, at most 4096.
int PlacedQuarterSide(int photo_width, const PanoramaXmp& where);

// A placement for a photo without properties that the user says covers
// `degrees` (1 to 360) round: cylindrical, its middle row on the horizon.
PanoramaXmp PlacementOfDegrees(int width, int height, double degrees);

// The best guess of how far a photo without properties goes round: its
// aspect ratio times a phone camera's usual field of view across the
// sweep (about 65 degrees), from 30 to 360.
int GuessDegrees(int width, int height);

}  // namespace halvorine::pictures
