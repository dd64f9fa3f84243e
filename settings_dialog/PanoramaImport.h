#pragma once
// One wide photo that goes all the way round, made into one panorama: cut
// into its four quarters (PanoramaQuarters), each saved as a JPEG in the
// user's panorama folder, and the panorama's four settings pointed at them,
// as if the user had chosen the four files.
#include <array>
#include <string>

namespace halvorine {

inline constexpr int kImportQuality = 92;

struct ImportedPanorama {
  std::string error;  // empty when it worked; otherwise for the user, and nothing was changed
  std::array<std::string, 4> paths;
};

// `panorama`: 0 to 9. `folder`: where the quarters are saved (made when
// missing). Never overwrites a file: the names take a number when needed.
ImportedPanorama ImportWidePhoto(const std::string& photo, int panorama, const std::string& folder);

}  // namespace halvorine
