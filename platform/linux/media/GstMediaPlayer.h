#pragma once
// The media player on GStreamer: each graph a playbin of its own.
#include "platform/MediaGraph.h"

namespace halvorine::platform {

class GstMediaPlayer final : public MediaPlayer {
 public:
  // nullptr when GStreamer cannot start. Without a sound output, says so
  // once on standard error: the music then plays unheard.
  std::shared_ptr<MediaGraph> CreateMediaGraph() override;
  bool SoundOutputAvailable() override;
};

}  // namespace halvorine::platform
