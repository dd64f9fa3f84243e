// The media graph on GStreamer: a playbin with only its audio branch, soft
// volume, and an audiopanorama element for the balance.
#include <gst/gst.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/linux/media/GstMediaPlayer.h"

namespace halvorine::platform {
namespace {

constexpr int kPlayFlagAudio = 0x2;
constexpr int kPlayFlagSoftVolume = 0x10;
constexpr GstClockTime kPrerollTimeout = 5 * GST_SECOND;

bool InitialiseGStreamer() {
  static const bool ok = [] {
    GError* error = nullptr;
    bool initialised = gst_init_check(nullptr, nullptr, &error);
    g_clear_error(&error);
    return initialised;
  }();
  return ok;
}

class GstMediaGraph final : public MediaGraph {
 public:
  ~GstMediaGraph() override { Clear(); }

  bool RenderFile(const std::string& path) override {
    if (playbin_) return false;
    // Always a local file: the text is never taken for a URI of its own.
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), &error);
    g_clear_error(&error);
    if (!uri) return false;
    playbin_ = gst_element_factory_make("playbin", nullptr);
    GstElement* panorama = gst_element_factory_make("audiopanorama", nullptr);
    if (!playbin_ || !panorama) {
      g_free(uri);
      if (panorama) gst_object_unref(panorama);
      return false;
    }
    // The simple method leaves the centre untouched and silences one side fully.
    gst_util_set_object_arg(G_OBJECT(panorama), "method", "simple");
    panorama_ = panorama;
    g_object_set(playbin_, "uri", uri, "flags", kPlayFlagAudio | kPlayFlagSoftVolume, "audio-filter",
                 panorama, nullptr);
    g_free(uri);
    bus_ = gst_element_get_bus(playbin_);
    // Wait for the chain to be built and the first data to arrive, or for the error.
    bool built = gst_element_set_state(playbin_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE &&
                 gst_element_get_state(playbin_, nullptr, nullptr, kPrerollTimeout) !=
                     GST_STATE_CHANGE_FAILURE;
    PollBus();
    if (built && !failed_) return true;
    Clear();  // what could not be built is taken down again: the graph stays empty
    return false;
  }

  bool Run() override {
    if (!playbin_) return true;  // an empty graph has nothing to run
    if (failed_) return false;
    played_ = true;
    return gst_element_set_state(playbin_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  }

  bool Stop() override {
    if (!playbin_) return true;
    PollBus();
    // A player that has failed (its sound server gone, say) is halted completely.
    GstState state = failed_ ? GST_STATE_NULL : GST_STATE_PAUSED;
    return gst_element_set_state(playbin_, state) != GST_STATE_CHANGE_FAILURE;
  }

  bool PutVolume(long volume) override {
    if (!playbin_ || volume > 0) return false;
    double gain = volume <= -10000 ? 0.0 : std::pow(10.0, static_cast<double>(volume) / 2000.0);
    if (gain == gain_) return true;
    gain_ = gain;
    g_object_set(playbin_, "volume", gain, nullptr);
    return Reprocess();
  }

  bool PutBalance(long balance) override {
    if (!panorama_ || balance < -10000 || balance > 10000) return false;
    auto panorama = static_cast<gfloat>(balance / 10000.0);
    if (panorama == panorama_value_) return true;
    panorama_value_ = panorama;
    g_object_set(panorama_, "panorama", panorama, nullptr);
    return Reprocess();
  }

  bool GetDuration(double* seconds) override {
    if (!Healthy()) return false;
    if (ended_) {
      *seconds = end_;
      return true;
    }
    gint64 duration = 0;
    // Not known yet (an MP3 without an Info header): never equal to a position.
    *seconds = gst_element_query_duration(playbin_, GST_FORMAT_TIME, &duration) && duration >= 0
                   ? static_cast<double>(duration) / GST_SECOND
                   : -1.0;
    return true;
  }

  bool GetCurrentPosition(double* seconds) override {
    if (!Healthy()) return false;
    if (ended_) {
      *seconds = end_;
      return true;
    }
    gint64 position = 0;
    *seconds = gst_element_query_position(playbin_, GST_FORMAT_TIME, &position) && position >= 0
                   ? static_cast<double>(position) / GST_SECOND
                   : 0.0;
    return true;
  }

  bool PutCurrentPosition(double seconds) override {
    if (!Healthy() || seconds < 0) return false;
    if (seconds == 0 && !played_) return true;  // a new graph stands at 0 already
    if (!Seek(rate_, static_cast<gint64>(seconds * GST_SECOND))) return false;
    ended_ = false;
    return true;
  }

  bool PutRate(double rate) override {
    if (!Healthy() || !(rate > 0)) return false;
    if (rate == rate_) return true;
    gint64 position = 0;
    if (!gst_element_query_position(playbin_, GST_FORMAT_TIME, &position) || position < 0) position = 0;
    if (!Seek(rate, position)) return false;
    rate_ = rate;
    return true;
  }

 private:
  void Clear() {
    if (playbin_) {
      gst_element_set_state(playbin_, GST_STATE_NULL);
      gst_object_unref(playbin_);
    }
    if (bus_) gst_object_unref(bus_);
    playbin_ = panorama_ = nullptr;
    bus_ = nullptr;
    failed_ = ended_ = played_ = false;
    gain_ = 1.0;
    panorama_value_ = 0;
  }

  // Gathers end-of-stream and errors from the bus without waiting.
  void PollBus() {
    if (!bus_) return;
    while (GstMessage* message = gst_bus_pop_filtered(
               bus_, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
      if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        failed_ = true;
      } else if (!ended_) {
        // At the end GStreamer's position falls short of (or passes) the
        // duration; from now on both read as the same value.
        gint64 value = 0;
        if (gst_element_query_duration(playbin_, GST_FORMAT_TIME, &value) && value >= 0)
          end_ = static_cast<double>(value) / GST_SECOND;
        else if (gst_element_query_position(playbin_, GST_FORMAT_TIME, &value) && value >= 0)
          end_ = static_cast<double>(value) / GST_SECOND;
        else
          end_ = 0;
        ended_ = true;
      }
      gst_message_unref(message);
    }
  }

  bool Healthy() {
    if (!playbin_) return false;
    PollBus();
    return !failed_;
  }

  // Before the first Run the graph has already decoded the sound it starts
  // with (up to a second of it), with the old volume and balance: decode it
  // again. Once running, a change is heard after the output's buffering.
  bool Reprocess() {
    if (played_) return true;
    gint64 position = 0;
    if (!gst_element_query_position(playbin_, GST_FORMAT_TIME, &position) || position < 0) position = 0;
    return Seek(rate_, position);
  }

  // Every seek carries the rate, which a plain seek would reset to 1.
  bool Seek(double rate, gint64 position) {
    PollBus();
    return gst_element_seek(playbin_, rate, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            GST_SEEK_TYPE_SET, position, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
  }

  GstElement* playbin_ = nullptr;
  GstElement* panorama_ = nullptr;  // owned by the playbin
  GstBus* bus_ = nullptr;
  double rate_ = 1.0;
  bool failed_ = false;
  bool ended_ = false;
  bool played_ = false;
  double end_ = 0;
  double gain_ = 1.0;
  gfloat panorama_value_ = 0;
};

}  // namespace

std::shared_ptr<MediaGraph> GstMediaPlayer::CreateMediaGraph() {
  if (!InitialiseGStreamer()) return nullptr;
  static std::atomic<bool> said{false};
  if (!SoundOutputAvailable() && !said.exchange(true)) {
    std::fputs("Halvorine: no sound output could be opened (no sound server such as PipeWire or PulseAudio "
               "answers, and no sound device could be used): the music is not heard.\n",
               stderr);
  }
  return std::make_shared<GstMediaGraph>();
}

// The sink the player's chain would use: where no real one opens, the
// automatic sink settles on a fake one that plays into nothing.
bool GstMediaPlayer::SoundOutputAvailable() {
  if (!InitialiseGStreamer()) return false;
  GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
  if (!sink) return false;
  bool real = false;
  if (gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
    GstIterator* children = gst_bin_iterate_elements(GST_BIN(sink));
    GValue child = G_VALUE_INIT;
    while (gst_iterator_next(children, &child) == GST_ITERATOR_OK) {
      GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&child)));
      if (factory && std::string_view(GST_OBJECT_NAME(factory)) != "fakesink") real = true;
      g_value_reset(&child);
    }
    g_value_unset(&child);
    gst_iterator_free(children);
  }
  gst_element_set_state(sink, GST_STATE_NULL);
  gst_object_unref(sink);
  return real;
}

}  // namespace halvorine::platform
