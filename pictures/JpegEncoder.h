#pragma once
// Pictures saved as JPEG files (baseline, 4:2:0 colour, libjpeg's tables at
// the given quality).
#include <string>

#include "pictures/Picture.h"

namespace halvorine::pictures {

// The picture (RGBA; alpha is not saved) as the bytes of a JPEG file. False,
// with a reason, when it cannot be encoded.
bool EncodeJpeg(const Image& picture, int quality, std::string* bytes, std::string* error);

}  // namespace halvorine::pictures
