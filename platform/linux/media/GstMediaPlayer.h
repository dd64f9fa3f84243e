#pragma once
// The media player on GStreamer: each graph a playbin of its own.
#include "platform/MediaGraph.h"

namespace halvorine::platform {

class GstMediaPlayer final : public MediaPlayer {
 public:
  // nullptr when GStreamer cannot start.
  std::shared_ptr<MediaGraph> CreateMediaGraph() override;
};

}  // namespace halvorine::platform
