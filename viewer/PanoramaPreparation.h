#pragma once
// Which panoramas to have ready ahead of need. As soon as a panorama is on
// screen, the next one forward (where the turning and the Down key lead,
// past panoramas with nothing to show) is prepared, and the one just left
// is kept for Up. A change can then be made on the frame it is due; one
// that is not ready waits, the old panorama turning on meanwhile.
#include <cstdint>
#include <vector>

#include "viewer/ViewerPlatform.h"
#include "viewer/ViewerState.h"

namespace halvorine {

class PanoramaPreparation {
 public:
  PanoramaPreparation(const ViewerState& state, ViewerPlatform& platform) : s_(state), platform_(platform) {}

  // Before the graphics are set up: the first panorama, at the size it is
  // expected to be loaded at.
  void PrepareFirst(std::int32_t width, std::int32_t height);
  // A panorama has come on screen; `left` is the one shown before it (-1 at
  // the start).
  void Shown(std::int32_t left);
  // Whether the panorama one step forward (+1) or back (-1) from the
  // current one can come on screen at once; starts preparing it if not.
  bool Ready(int step);

 private:
  // The panorama a change starting at `start` lands on, walking forward as
  // LoadTextures does; prepares what it has to look at. Ready when every
  // picture of it is prepared (or failed), or at once when one of them ran
  // out of memory. -1: nothing anywhere to show.
  std::int32_t Landing(std::int32_t start, bool* ready);
  std::vector<d3d::TextureKey> KeysOf(std::int32_t panorama) const;
  void Keep();

  const ViewerState& s_;
  ViewerPlatform& platform_;
  std::int32_t width_ = 0, height_ = 0;
  std::int32_t left_ = -1;              // kept for Up
  std::int32_t request_start_ = -1;     // where the latest asked-for change starts
  std::vector<std::int32_t> prepared_;  // what that change looks at
};

}  // namespace halvorine
