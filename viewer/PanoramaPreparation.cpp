#include "viewer/PanoramaPreparation.h"

#include <algorithm>

namespace halvorine {

using Preparation = ViewerPlatform::Preparation;

std::vector<d3d::TextureKey> PanoramaPreparation::KeysOf(std::int32_t panorama) const {
  std::vector<d3d::TextureKey> keys;
  if (panorama < 0 || panorama >= kPanoramaCount) return keys;
  for (const std::string& path : s_.PanoramaImageTable[static_cast<std::size_t>(panorama)])
    if (platform_.FileExists(path)) keys.push_back({path, width_, height_});
  return keys;
}

std::int32_t PanoramaPreparation::Landing(std::int32_t start, bool* ready) {
  for (int tries = 0; tries < kPanoramaCount; ++tries) {
    const std::int32_t panorama = (start + tries) % kPanoramaCount;
    const std::vector<d3d::TextureKey> keys = KeysOf(panorama);
    if (keys.empty()) continue;  // passed over, at no cost
    if (std::find(prepared_.begin(), prepared_.end(), panorama) == prepared_.end()) prepared_.push_back(panorama);
    bool pending = false, any = false, out_of_memory = false;
    for (const d3d::TextureKey& key : keys) {
      platform_.PrepareTexture(key);
      Preparation state = platform_.TextureState(key);
      pending = pending || state == Preparation::kPending;
      any = any || state == Preparation::kReady;
      out_of_memory = out_of_memory || state == Preparation::kOutOfMemory;
    }
    if (out_of_memory) {
      // Not a bad picture to pass over: loading this panorama ends the run
      // through its error path, as it would had it not been prepared ahead.
      *ready = true;
      return panorama;
    }
    if (pending || any) {
      *ready = !pending;
      return panorama;
    }
    // Not one picture of it can be shown: passed over, as LoadTextures does.
  }
  *ready = true;
  return -1;
}

void PanoramaPreparation::Keep() {
  std::vector<d3d::TextureKey> keep = KeysOf(s_.PanoramaIndex);
  std::vector<d3d::TextureKey> more = KeysOf(left_);
  keep.insert(keep.end(), more.begin(), more.end());
  for (std::int32_t panorama : prepared_) {
    more = KeysOf(panorama);
    keep.insert(keep.end(), more.begin(), more.end());
  }
  platform_.KeepPreparedTextures(keep);
}

void PanoramaPreparation::PrepareFirst(std::int32_t width, std::int32_t height) {
  width_ = width, height_ = height;
  bool ready = false;
  prepared_.clear();
  Landing(s_.PanoramaIndex, &ready);
  // Beyond the first panorama, at most two more are held at a time (the one
  // prepared and the one kept): room for their textures.
  std::size_t more = 0;
  for (std::int32_t panorama = 0; panorama < kPanoramaCount; ++panorama)
    if (panorama != s_.PanoramaIndex) more += KeysOf(panorama).size();
  platform_.ReserveTextures(width, height, static_cast<int>(std::min<std::size_t>(more, 2 * kPicturesPerPanorama)));
}

void PanoramaPreparation::Shown(std::int32_t left) {
  width_ = s_.TextureWidth, height_ = s_.TextureHeight;
  left_ = left == s_.PanoramaIndex ? -1 : left;
  prepared_.clear();
  request_start_ = (s_.PanoramaIndex + 1) % kPanoramaCount;
  bool ready = false;
  Landing(request_start_, &ready);
  Keep();
}

bool PanoramaPreparation::Ready(int step) {
  const std::int32_t start = step > 0 ? (s_.PanoramaIndex + 1) % kPanoramaCount
                                      : (s_.PanoramaIndex == 0 ? kPanoramaCount - 1 : s_.PanoramaIndex - 1);
  if (start != request_start_) {
    // Another change than the one prepared: it takes the prepared one's place.
    request_start_ = start;
    prepared_.clear();
  }
  const std::size_t before = prepared_.size();
  bool ready = false;
  Landing(start, &ready);
  if (prepared_.size() != before) Keep();
  return ready;
}

}  // namespace halvorine
