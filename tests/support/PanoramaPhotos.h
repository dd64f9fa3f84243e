#pragma once
// Photos for the import's question, made with ImageMagick and exiftool: the
// same 3:2 picture without panorama properties ("tower.jpg") and with
// properties that say it covers 120 degrees ("placed.jpg"), in `folder`.
#include <string>

namespace halvorine::test {

void MakePhotosWithAndWithoutAngle(const std::string& folder);

}  // namespace halvorine::test
