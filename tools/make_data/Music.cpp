/*
 * Builds a stereo buffer of doubles bar by bar, adding four pad voices for each chord and up to
 * four bell notes of melody, then scales the result to its peak and writes it as a 16-bit PCM WAV.
 * Notes add into the shared buffer, so they may overlap freely. Normalisation needs the whole
 * buffer, so the peak is found only after all notes are added.
 */
#include "Music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;

// Standard MIDI tuning: note 69 is 440 Hz and each step is a semitone, so note 57 is 220 Hz.
double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

struct Stereo {
  std::vector<double> left, right;
  explicit Stereo(std::size_t n) : left(n), right(n) {}
};

// A soft pad: detuned sines with a slow swell.
void AddPad(Stereo& out, double start, double length, int note, double gain, double pan) {
  std::size_t s0 = static_cast<std::size_t>(start * kRate);
  // The note sounds for its length plus a 1.5 s release; samples beyond the buffer's end are
  // dropped.
  std::size_t n = static_cast<std::size_t>((length + 1.5) * kRate);
  double f = Midi(note);
  for (std::size_t i = 0; i < n && s0 + i < out.left.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // Rises linearly over 1.2 s, holds until `length`, then decays as e^-3t, about 5 percent one
    // second after release.
    double env = std::min(1.0, t / 1.2) * (t < length ? 1.0 : std::exp(-(t - length) * 3.0));
    double v = std::sin(2 * kPi * f * t) + 0.5 * std::sin(2 * kPi * f * 1.003 * t + 1.0) +
               0.25 * std::sin(2 * kPi * f * 2.001 * t);
    v *= env * gain;
    // A pan of p weights left by 1-p and right by 1+p; pads use (k-1.5)*0.15, that is -0.225 to
    // 0.225.
    out.left[s0 + i] += v * (1 - pan);
    out.right[s0 + i] += v * (1 + pan);
  }
}

// A bell-like tone that dies away.
void AddBell(Stereo& out, double start, int note, double gain, double pan) {
  std::size_t s0 = static_cast<std::size_t>(start * kRate);
  std::size_t n = static_cast<std::size_t>(3.5 * kRate);
  double f = Midi(note);
  for (std::size_t i = 0; i < n && s0 + i < out.left.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // A 5 ms attack, then decay; the upper partials die faster than the fundamental.
    double env = std::min(1.0, t / 0.005) * std::exp(-t * 1.6);
    double v = std::sin(2 * kPi * f * t) + 0.3 * std::sin(2 * kPi * f * 2.76 * t) * std::exp(-t * 3) +
               0.15 * std::sin(2 * kPi * f * 5.4 * t) * std::exp(-t * 6);
    v *= env * gain;
    out.left[s0 + i] += v * (1 - pan);
    out.right[s0 + i] += v * (1 + pan);
  }
}

// Little-endian, as WAV headers and samples require.
void Put16(std::FILE* f, std::uint16_t v) { std::fputc(v & 255, f), std::fputc(v >> 8, f); }
void Put32(std::FILE* f, std::uint32_t v) { Put16(f, v & 0xffff), Put16(f, v >> 16); }

}  // namespace

bool WriteMusicWav(const std::string& path, double seconds_wanted) {
  // 66 beats a minute, four beats a bar, chords changing every bar.
  const double beat = 60.0 / 66.0;
  const double bar = 4 * beat;
  // Whole bars, rounded up: 60 s wanted with a bar of about 3.64 s gives 17 bars, about 61.8 s.
  const int bars = static_cast<int>(std::ceil(seconds_wanted / bar));
  const double total = bars * bar;
  Stereo out(static_cast<std::size_t>(total * kRate));

  // Fmaj7, Am7, Dm9, C/E, Bbmaj7, F/A, Gm7, Csus4: a slow, open progression.
  const int chords[8][4] = {{53, 57, 60, 64}, {57, 60, 64, 67}, {50, 57, 60, 64}, {52, 55, 60, 67},
                            {46, 53, 57, 62}, {45, 53, 57, 60}, {43, 53, 58, 62}, {48, 53, 55, 60}};
  // -1 marks a rest, which the note > 0 test skips.
  const int melody[8][4] = {{72, 69, 67, 69}, {76, 72, 71, 72}, {74, 69, 72, 76}, {72, 67, 64, 67},
                            {74, 70, 69, 65}, {72, 69, 65, 69}, {70, 67, 65, 62}, {67, 65, 60, -1}};
  for (int b = 0; b < bars; ++b) {
    const int* chord = chords[b % 8];
    double start = b * bar;
    // The last bar only rings out, so that the end is silence.
    double length = (b == bars - 1) ? bar * 0.25 : bar;
    for (int k = 0; k < 4; ++k) AddPad(out, start, length, chord[k], 0.05, (k - 1.5) * 0.15);
    if (b == bars - 1) continue;
    for (int k = 0; k < 4; ++k) {
      int note = melody[b % 8][k];
      // Odd beats come 80 ms late and sit to the right, even beats on time and to the left.
      if (note > 0) AddBell(out, start + k * beat + (k % 2) * 0.08, note, 0.09, (k % 2) ? 0.3 : -0.3);
    }
  }

  // Fade in over 40 ms and out to exact silence over the last two seconds.
  const std::size_t n = out.left.size();
  // Starting above zero keeps the later division finite for a silent buffer.
  double peak = 1e-9;
  for (std::size_t i = 0; i < n; ++i) peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Four bytes per frame, two channels of two bytes; the RIFF size counts the 36 header bytes
  // after it plus the data.
  std::fputs("RIFF", f), Put32(f, 36 + static_cast<std::uint32_t>(n * 4)), std::fputs("WAVEfmt ", f);
  // fmt chunk: size 16, PCM format 1, two channels, the rate, bytes per second, block alignment 4,
  // 16 bits.
  Put32(f, 16), Put16(f, 1), Put16(f, 2), Put32(f, kRate), Put32(f, kRate * 4), Put16(f, 4), Put16(f, 16);
  std::fputs("data", f), Put32(f, static_cast<std::uint32_t>(n * 4));
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    double env = std::min(1.0, t / 0.04) * std::min(1.0, (total - t) / 2.0);
    // The loudest sample reaches 70 percent of full scale, about 22937, before the envelope.
    double scale = 0.7 / peak * env * 32767;
    Put16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(out.left[i] * scale))));
    Put16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(out.right[i] * scale))));
  }
  // Buffered writes may fail only at close, so its result is the one reported.
  return std::fclose(f) == 0;
}
