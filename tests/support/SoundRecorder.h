#pragma once
// Records what plays on the test's null sink (through its monitor source).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TempDir.h"

namespace halvorine::test {

struct Recording {
  std::vector<std::int16_t> samples;  // interleaved left, right at 44.1 kHz
  // Root mean square of one channel (0 left, 1 right) over the whole recording,
  // leaving out its first 100 ms while the recorder starts.
  double Rms(int channel) const;
  double Seconds() const { return samples.size() / 2 / 44100.0; }
};

class SoundRecorder {
 public:
  SoundRecorder();  // starts recording
  ~SoundRecorder();
  Recording Stop();

 private:
  TempDir dir_;
  std::unique_ptr<Process> parec_;
};

// Records for `duration` and returns what was heard.
Recording Record(std::chrono::milliseconds duration);

// True when the tests have a sound server with a sink to record from.
bool SoundServerAvailable();

}  // namespace halvorine::test
