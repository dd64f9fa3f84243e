#include "support/SoundRecorder.h"

#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace halvorine::test {

double Recording::Rms(int channel) const {
  std::size_t skip = 4410 * 2;
  if (samples.size() <= skip) return 0;
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = skip + static_cast<std::size_t>(channel); i < samples.size(); i += 2, ++n)
    sum += static_cast<double>(samples[i]) * samples[i];
  return n ? std::sqrt(sum / n) : 0;
}

bool SoundServerAvailable() {
  return std::getenv("PULSE_SERVER") && std::getenv("HALVORINE_TEST_SINK");
}

SoundRecorder::SoundRecorder() {
  std::string sink = std::getenv("HALVORINE_TEST_SINK") ? std::getenv("HALVORINE_TEST_SINK") : "";
  std::string command = "exec parec -d " + sink +
                        ".monitor --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 > '" +
                        (dir_ / "capture.raw") + "'";
  parec_ = std::make_unique<Process>(std::vector<std::string>{"/bin/sh", "-c", command});
}

SoundRecorder::~SoundRecorder() = default;

Recording SoundRecorder::Stop() {
  parec_->Signal(SIGTERM);
  parec_->Wait(std::chrono::seconds(5));
  Recording recording;
  std::ifstream in(dir_ / "capture.raw", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  recording.samples.resize(bytes.size() / 2);
  std::memcpy(recording.samples.data(), bytes.data(), recording.samples.size() * 2);
  return recording;
}

Recording Record(std::chrono::milliseconds duration) {
  SoundRecorder recorder;
  std::this_thread::sleep_for(duration);
  return recorder.Stop();
}

}  // namespace halvorine::test
