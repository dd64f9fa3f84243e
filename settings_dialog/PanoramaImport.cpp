#include "settings_dialog/PanoramaImport.h"

#include <filesystem>
#include <new>

#include "platform/Files.h"
#include "pictures/JpegEncoder.h"
#include "pictures/PanoramaQuarters.h"
#include "settings/SettingsSchema.h"

namespace halvorine {
namespace {

// "lake.jpg" -> "lake"; the folders before it go.
std::string StemOf(const std::string& photo) {
  std::string name = photo.substr(photo.find_last_of("/\\") + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name.empty() ? "panorama" : name;
}

// "<stem> quarter k.jpg", or "<stem> (n) quarter k.jpg" when that is taken.
std::string QuarterName(const std::string& stem, int attempt, int quarter) {
  return stem + (attempt > 1 ? " (" + std::to_string(attempt) + ")" : "") + " quarter " + std::to_string(quarter + 1) +
         ".jpg";
}

}  // namespace

ImportedPanorama ImportWidePhoto(platform::Registry& store, platform::Files& files, const std::string& photo, int panorama,
                                 const std::string& folder) {
  ImportedPanorama result;
  try {
    pictures::Image picture;
    std::string error;
    if (!pictures::DecodePicture(photo, 0, 0, &picture, &error)) {
      result.error = "The picture " + photo + " cannot be read (" + error + ").";
      return result;
    }
    if (pictures::KindOfWidePhoto(picture.width, picture.height) == pictures::WidePhoto::kTooNarrow) {
      result.error = "The picture is " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                     " pixels. A panorama photo must be at least twice as wide as it is high: it is taken to go "
                     "all the way round (360 degrees).";
      return result;
    }
    std::array<std::string, 4> encoded;
    const std::array<pictures::Image, 4> quarters = pictures::CutIntoQuarters(picture);
    picture = pictures::Image{};
    for (int k = 0; k < 4; ++k)
      if (!pictures::EncodeJpeg(quarters[static_cast<std::size_t>(k)], kImportQuality, &encoded[static_cast<std::size_t>(k)],
                           &error)) {
        result.error = "The panorama's pictures cannot be made (" + error + ").";
        return result;
      }

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string stem = StemOf(photo);
    for (int attempt = 1; attempt < 10000; ++attempt) {
      std::array<std::string, 4> paths;
      bool free = true;
      for (int k = 0; k < 4 && free; ++k) {
        paths[static_cast<std::size_t>(k)] = folder + platform::kPathSeparator + QuarterName(stem, attempt, k);
        free = !std::filesystem::exists(paths[static_cast<std::size_t>(k)], ec);
      }
      if (!free) continue;
      int made = 0;
      platform::NewFile outcome = platform::NewFile::kMade;
      for (; made < 4; ++made) {
        outcome = files.WriteNewFile(paths[static_cast<std::size_t>(made)], encoded[static_cast<std::size_t>(made)]);
        if (outcome != platform::NewFile::kMade) break;
      }
      if (made < 4) {
        // Ours only: the ones this attempt made go again.
        for (int k = 0; k < made; ++k) std::filesystem::remove(paths[static_cast<std::size_t>(k)], ec);
        if (outcome == platform::NewFile::kExists) continue;  // another import took the name meanwhile
        result.error = "The panorama's pictures cannot be saved in " + folder + ".";
        return result;
      }
      for (int k = 0; k < 4; ++k) WriteSettingText(store, ImageFileName(4 * panorama + k), paths[static_cast<std::size_t>(k)]);
      result.paths = paths;
      return result;
    }
    result.error = "The panorama's pictures cannot be saved in " + folder + ": every name is taken.";
  } catch (const std::bad_alloc&) {
    result.error = "The picture is too large for the memory left.";
  }
  return result;
}

}  // namespace halvorine
