#pragma once
#include <string>

#include "platform/graphics/Picture.h"

namespace halvorine::d3d {
bool DecodeJpeg(const std::string& bytes, int want_width, int want_height, Image* image, std::string* error);
bool DecodeBmp(const std::string& bytes, Image* image, std::string* error);
// The EXIF orientation (1 to 8) of a JPEG, 1 when it has none.
int JpegOrientation(const std::string& bytes);
// Turns a picture upright from the given EXIF orientation.
Image ApplyOrientation(const Image& image, int orientation);
}  // namespace halvorine::d3d
