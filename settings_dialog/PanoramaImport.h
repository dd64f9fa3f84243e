#pragma once
// One wide photo that goes all the way round, made into one panorama: cut
// into its four quarters (PanoramaQuarters), each saved as a JPEG in the
// user's panorama folder, and the panorama's four settings pointed at them,
// as if the user had chosen the four files.
#include <array>
#include <string>

#include "platform/Files.h"
#include "platform/Registry.h"

namespace halvorine {

inline constexpr int kImportQuality = 92;

struct ImportedPanorama {
  std::string error;  // empty when it worked; otherwise for the user, and nothing was changed
  std::array<std::string, 4> paths;
};

// `store`, `files`: the system's. `panorama`: 0 to 9. `folder`: where the quarters are saved (made when
// missing). Never overwrites a file: the names take a number when needed.
ImportedPanorama ImportWidePhoto(platform::Registry& store, platform::Files& files, const std::string& photo, int panorama,
                                 const std::string& folder);

}  // namespace halvorine
