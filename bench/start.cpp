// Start: from starting "Tavrin.scr /S" to the first panorama on the screen,
// against an empty full-screen Qt window with an OpenGL context started the
// same way (bench_empty_gl_window), in turns.
// Usage: bench_start PROGRAM EMPTY_GL_WINDOW [RUNS]   (on an X display; settings in $XDG_CONFIG_HOME)
//        bench_start PROGRAM REFERENCE RUNS LABEL REFERENCE_LABEL
//   (any two starts, named: both are given "/S")
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Median.h"

extern char** environ;
using Clock = std::chrono::steady_clock;

namespace {

pid_t Start(const std::string& program, const char* argument) {
  pid_t pid = 0;
  char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument), nullptr};
  if (!*argument) args[1] = nullptr;
  posix_spawn(&pid, args[0], nullptr, nullptr, args, environ);
  return pid;
}

// Milliseconds until the screen, in the middle a quarter of the way down,
// shows something other than what it showed before the start (the
// panorama's first frame; the viewer's small first window, centred, does
// not reach there).
double UntilFirstFrame(Display* display, const std::string& program, const char* argument) {
  Window root = DefaultRootWindow(display);
  int w = DisplayWidth(display, 0), h = DisplayHeight(display, 0);
  auto probe = [&] {
    XImage* image = XGetImage(display, root, w / 2 - 2, h / 4 - 2, 4, 4, AllPlanes, ZPixmap);
    unsigned long pixel = XGetPixel(image, 1, 1) ^ XGetPixel(image, 3, 2);
    unsigned long centre = XGetPixel(image, 2, 2);
    XDestroyImage(image);
    return std::pair{centre, pixel};
  };
  auto before = probe();
  auto start = Clock::now();
  pid_t pid = Start(program, argument);
  double ms = -1;
  while (std::chrono::duration<double>(Clock::now() - start).count() < 20) {
    if (probe() != before) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    usleep(2000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  usleep(300000);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM EMPTY_GL_WINDOW [RUNS]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  const bool named = argc > 5;
  const std::string label = named ? argv[4] : "first panorama frame";
  const std::string reference_label = named ? argv[5] : "an empty full-screen GL window";
  std::vector<double> first_frame, empty;
  for (int i = 0; i < runs; ++i) {  // in turns, so that drift affects both
    empty.push_back(UntilFirstFrame(display, argv[2], named ? "/S" : ""));
    first_frame.push_back(UntilFirstFrame(display, argv[1], "/S"));
  }
  double f = Median(first_frame), e = Median(empty);
  std::printf("start: median of %d runs\n", runs);
  std::printf("  process start to %s: %8.1f ms\n", label.c_str(), f);
  std::printf("  process start to %s: %8.1f ms\n", reference_label.c_str(), e);
  std::printf("  ratio: %.2fx\n", f / e);
  XCloseDisplay(display);
  return 0;
}
