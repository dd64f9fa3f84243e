#pragma once
#include <string>

// Writes a calm piece of music, 16-bit stereo at 44.1 kHz, as a WAV file.
// It fades in from silence and back to silence, so that it loops without a click.
bool WriteMusicWav(const std::string& path, double seconds_wanted);
