#include "support/PanoramaPhotos.h"

#include "support/Process.h"

namespace halvorine::test {

void MakePhotosWithAndWithoutAngle(const std::string& folder) {
  const std::string tower = folder + "/tower.jpg", placed = folder + "/placed.jpg";
  Capture("convert -size 300x200 gradient:navy-gold '" + tower + "'");
  Capture("cp '" + tower + "' '" + placed + "' && exiftool -q -overwrite_original "
          "-XMP-GPano:ProjectionType=cylindrical -XMP-GPano:FullPanoWidthPixels=900 -XMP-GPano:FullPanoHeightPixels=200 "
          "-XMP-GPano:CroppedAreaImageWidthPixels=300 -XMP-GPano:CroppedAreaImageHeightPixels=200 '" + placed + "'");
}

}  // namespace halvorine::test
