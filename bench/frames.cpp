// Frames: the viewer drawing the default panorama through the OpenGL layer
// for a few seconds, with presentation pacing off and on: frames per second
// and processor time per frame. Run on the X display to measure (bench/run.sh
// gives it a 1920 x 1080 virtual one).
// Usage: bench_frames PROGRAM_FOLDER [SECONDS]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/linux/desktop/QtApplication.h"
#include "viewer/Viewer.h"
#include "app/linux/LinuxPlatform.h"
#include "harness/WindowViewerPlatform.h"

using namespace halvorine;

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Result {
  double fps, cpu_ms_per_frame, cpu_share;
};

Result Measure(platform::Platform& system, const std::string& folder, bool pace, double seconds) {
  WindowViewerPlatform platform(system, folder, pace);
  Viewer viewer(platform);
  for (int t = 0; t < 4; ++t)
    viewer.state().PanoramaImageTable[0][t] = folder + "/Tavrin Ardune" + std::to_string(t + 1) + ".jpg";
  platform.ShowWindow();
  if (!viewer.Initialise()) {
    std::fprintf(stderr, "the graphics set-up failed\n");
    std::exit(1);
  }
  viewer.state().RotationAngle = 220;
  viewer.state().RotationSpeed = 0.05f;
  for (int i = 0; i < 10; ++i) viewer.Frame();  // warm up
  auto start = std::chrono::steady_clock::now();
  double cpu_start = CpuSeconds();
  int frames = 0;
  double elapsed = 0;
  while (elapsed < seconds) {
    viewer.Frame();
    ++frames;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double cpu = CpuSeconds() - cpu_start;
  platform.DestroyWindow();
  return {frames / elapsed, cpu * 1000 / frames, cpu / elapsed};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM_FOLDER [SECONDS]\n", argv[0]);
    return 2;
  }
  platform::SetApplicationArguments(argc, argv);
  platform::EnsureApplication();
  double seconds = argc > 2 ? std::atof(argv[2]) : 5;
  QScreen* screen = QGuiApplication::primaryScreen();
  std::printf("frames: %d x %d, %.0f s each\n", screen->geometry().width(), screen->geometry().height(), seconds);
  LinuxPlatform system(argc, argv);
  Result off = Measure(system, argv[1], false, seconds);
  Result on = Measure(system, argv[1], true, seconds);
  std::printf("%-16s %10s %16s %12s\n", "pacing", "fps", "cpu ms/frame", "cpu share");
  std::printf("%-16s %10.1f %16.2f %11.0f%%\n", "off", off.fps, off.cpu_ms_per_frame, off.cpu_share * 100);
  std::printf("%-16s %10.1f %16.2f %11.0f%%\n", "on", on.fps, on.cpu_ms_per_frame, on.cpu_share * 100);
  std::printf("cpu share, paced / unpaced: %.2f\n", on.cpu_share / off.cpu_share);
  platform::DestroyApplication();
  return 0;
}
