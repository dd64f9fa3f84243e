#include "support/Viewing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>

#include "support/Process.h"

namespace halvorine::test {

unsigned long WaitForViewerCovering(X11Display& x, int width, int height, std::chrono::milliseconds timeout) {
  unsigned long found = 0;
  WaitFor(
      [&] {
        for (unsigned long w : x.FindWindows("Loading Halvorine...")) {
          int ww = 0, wh = 0, wx = -1, wy = -1;
          if (x.WindowSize(w, &ww, &wh) && x.WindowPosition(w, &wx, &wy) && ww == width && wh == height && wx == 0 &&
              wy == 0) {
            found = w;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

void PressKey(unsigned long window, const std::string& key) {
  Capture("xdotool windowfocus --sync " + std::to_string(window) + " key " + key);
}

void ExpectKeysKeepItTurning(X11Display& x, Process& viewer, unsigned long window, std::initializer_list<const char*> keys,
                             std::chrono::milliseconds after_key, std::chrono::milliseconds turn) {
  for (const char* key : keys) {
    PressKey(window, key);
    std::this_thread::sleep_for(after_key);
    ASSERT_TRUE(viewer.Running()) << key << " ended the run";
  }
  // The picture goes on turning.
  Picture before = x.GrabScreen();
  std::this_thread::sleep_for(turn);
  EXPECT_NE(before.pixels, x.GrabScreen().pixels) << "the panorama stands still";
}

void ExpectPanorama(const Picture& shot) {
  std::set<std::uint32_t> colours(shot.pixels.begin(), shot.pixels.end());
  EXPECT_GT(colours.size(), 500u);
  for (auto [x, y] : {std::pair{0, 0}, {shot.width - 1, 0}, {0, shot.height - 1}, {shot.width - 1, shot.height - 1}}) {
    Rgb c = shot.At(x, y);
    EXPECT_FALSE(c.r > 250 && c.g > 250 && c.b > 250) << x << "," << y;
  }
}

Picture WaitForPanorama(X11Display& x, std::chrono::milliseconds timeout) {
  Picture shot;
  WaitFor(
      [&] {
        shot = x.GrabScreen();
        if (std::set<std::uint32_t>(shot.pixels.begin(), shot.pixels.end()).size() <= 500) return false;
        for (auto [px, py] : {std::pair{0, 0}, {shot.width - 1, 0}, {0, shot.height - 1}, {shot.width - 1, shot.height - 1}}) {
          Rgb c = shot.At(px, py);
          if (c.r > 250 && c.g > 250 && c.b > 250) return false;
        }
        return true;
      },
      timeout);
  return shot;
}

double ColumnDifference(const Picture& shot, int a, int b) {
  double sum = 0;
  for (int y = 0; y < shot.height; ++y) {
    Rgb p = shot.At(a, y), q = shot.At(b, y);
    sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
  }
  return sum / shot.height;
}

void ExpectContinuingAcross(const Picture& shot, int seam, int left, int right) {
  const double across = ColumnDifference(shot, seam - 1, seam);
  const double inside = (ColumnDifference(shot, seam - 3, seam - 2) + ColumnDifference(shot, seam + 1, seam + 2)) / 2;
  EXPECT_LT(across, inside * 2 + 6) << "seam " << across << ", inside " << inside;
  EXPECT_GT(ColumnDifference(shot, left, right), 20) << "both monitors show the same part of the scene";
}

}  // namespace halvorine::test
