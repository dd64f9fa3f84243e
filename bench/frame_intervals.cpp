// Frame intervals at panorama changes: drives "Tavrin.scr /S" on the X
// display (bench/run.sh gives it 1920 x 1080) with keys sent through XTest,
// reads the time of every presentation from the program's own log
// (HALVORINE_FRAME_LOG), and prints the longest and the 99th-percentile
// interval around each change, with background preparation on and off
// (HALVORINE_NO_PREPARATION), and the peak memory of the large change.
// Usage: bench_frame_intervals PROGRAM LARGE_JPEG_FOLDER
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/linux/store/SqliteRegistry.h"
#include "settings/SettingsSchema.h"

extern char** environ;
using namespace halvorine;

namespace {

constexpr double kRefreshMs = 1000.0 / 60;

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void Sleep(double ms) { usleep(static_cast<useconds_t>(ms * 1000)); }

struct Run {
  pid_t pid = -1;
  std::string log;
};

Run Start(const std::string& program, const std::string& config, const std::string& log, bool prepare) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("XDG_CONFIG_HOME=", 0) && entry.rfind("HALVORINE_", 0)) env.push_back(entry);
  }
  env.push_back("XDG_CONFIG_HOME=" + config);
  env.push_back("HALVORINE_FRAME_LOG=" + log);
  if (!prepare) env.push_back("HALVORINE_NO_PREPARATION=1");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>("/S"), nullptr};
  Run run;
  run.log = log;
  posix_spawn(&run.pid, args[0], nullptr, nullptr, args, envp.data());
  return run;
}

void Key(Display* display, KeySym symbol) {
  KeyCode code = XKeysymToKeycode(display, symbol);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
}

std::vector<double> Presentations(const std::string& log) {
  std::vector<double> times;
  std::ifstream in(log);
  for (long long ns; in >> ns;) times.push_back(ns / 1e6);
  return times;
}

long PeakMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  return -1;
}

struct Figures {
  double longest = 0, p99 = 0;
  long peak_mib = -1;
};

// Intervals between presentations from `from` to `to` (monotonic ms).
Figures Intervals(const std::vector<double>& times, double from, double to) {
  std::vector<double> gaps;
  for (std::size_t i = 1; i < times.size(); ++i)
    if (times[i] >= from && times[i - 1] <= to) gaps.push_back(times[i] - times[i - 1]);
  Figures f;
  if (gaps.empty()) return f;
  std::sort(gaps.begin(), gaps.end());
  f.longest = gaps.back();
  f.p99 = gaps[std::min(gaps.size() - 1, static_cast<std::size_t>(gaps.size() * 0.99))];
  return f;
}

// Fresh settings: the defaults of a first run, then the scenario's own.
std::string MakeSettings(const std::string& program, const std::string& folder,
                         const std::map<std::string, std::string>& values) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  pid_t pid = 0;
  std::string config = "XDG_CONFIG_HOME=" + folder;
  char* env[] = {config.data(), nullptr};
  char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>("/A"), nullptr};
  posix_spawn(&pid, args[0], nullptr, nullptr, args, env);
  waitpid(pid, nullptr, 0);
  platform::SqliteRegistry store(folder + "/halvorine/registry.db");
  for (const auto& [name, value] : values) WriteSettingText(store, name, value);
  return folder;
}

struct Scenario {
  std::string name;
  std::map<std::string, std::string> settings;
  double settle_ms;                          // after the first frame, before acting
  std::function<double(Display*)> act;       // sends the keys; returns when the change was asked for
  double measure_ms;                         // the time after that which is measured
  bool peak;
};

Figures Measure(Display* display, const std::string& program, const std::string& work, const Scenario& s, bool prepare) {
  std::string config = MakeSettings(program, work + "/config", s.settings);
  std::string log = work + "/frames.log";
  std::filesystem::remove(log);
  Run run = Start(program, config, log, prepare);
  // The first frames, then time to settle (and, with preparation, to prepare).
  for (int i = 0; i < 400 && Presentations(log).size() < 30; ++i) Sleep(50);
  Sleep(s.settle_ms);
  double asked = s.act(display);
  Sleep(s.measure_ms);
  Figures f = Intervals(Presentations(log), asked - 200, asked + s.measure_ms);
  if (s.peak) f.peak_mib = PeakMiB(run.pid);
  kill(run.pid, SIGKILL);
  waitpid(run.pid, nullptr, 0);
  Sleep(300);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM LARGE_JPEG_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1], large = argv[2];
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  const std::string work = std::filesystem::temp_directory_path() / ("halvorine-frames-" + std::to_string(getpid()));
  std::map<std::string, std::string> maximum_with_large{{kImageResolution, "2"}};
  for (int t = 0; t < 4; ++t) maximum_with_large[ImageFileName(4 + t)] = large + "/big" + std::to_string(t + 1) + ".jpg";
  std::map<std::string, std::string> maximum_one_empty{{kImageResolution, "2"}};
  for (int t = 0; t < 4; ++t) {  // panorama 2 empty: Down from 1 passes over it
    maximum_one_empty[ImageFileName(8 + t)] = "";
  }
  auto press = [](KeySym symbol, int times) {
    return [=](Display* d) {
      double asked = 0;
      for (int i = 0; i < times; ++i) {
        asked = NowMs();
        Key(d, symbol);
        if (i + 1 < times) Sleep(1500);
      }
      return asked;
    };
  };
  const Scenario scenarios[] = {
      {"Down into four 6000x6000 JPEGs, Maximum", maximum_with_large, 8000, press(XK_Down, 1), 4000, true},
      {"Down into four 6000x6000 JPEGs, unset", {{ImageFileName(4), large + "/big1.jpg"}, {ImageFileName(5), large + "/big2.jpg"},
                                                  {ImageFileName(6), large + "/big3.jpg"}, {ImageFileName(7), large + "/big4.jpg"}},
       6000, press(XK_Down, 1), 3000, false},
      {"Down from the 4th default panorama (6 empty passed)", {}, 1500, press(XK_Down, 4), 2500, false},
      {"Down past one empty panorama, Maximum", maximum_one_empty, 4000, press(XK_Down, 2), 2500, false},
      {"the 540-degree change into the large panorama, Maximum", maximum_with_large, 1000,
       [](Display* d) {
         for (int i = 0; i < 46; ++i) {  // the fastest speed: about 11 s to 540 degrees
           Key(d, XK_Right);
           Sleep(20);
         }
         return NowMs();
       },
       14000, false},
  };
  std::printf("frame intervals, 60 Hz pacing (one refresh interval: %.1f ms)\n", kRefreshMs);
  std::printf("%-56s %-12s %18s %18s\n", "change", "preparation", "longest ms (x)", "p99 ms (x)");
  for (const Scenario& s : scenarios) {
    for (bool prepare : {false, true}) {
      Figures f = Measure(display, program, work, s, prepare);
      std::printf("%-56s %-12s %10.1f (%4.1f) %10.1f (%4.1f)\n", s.name.c_str(), prepare ? "on" : "off", f.longest,
                  f.longest / kRefreshMs, f.p99, f.p99 / kRefreshMs);
      if (s.peak)
        // Held with preparation: the current, the prepared and the kept
        // panorama; without: the current one.
        std::printf("%-56s %-12s peak memory (VmHWM) %ld MiB = %.2f x the %d MiB of textures held (%d panoramas at 4096)\n",
                    "", prepare ? "on" : "off", f.peak_mib, f.peak_mib / (prepare ? 768.0 : 256.0),
                    prepare ? 768 : 256, prepare ? 3 : 1);
      std::fflush(stdout);
    }
  }
  std::filesystem::remove_all(work);
  XCloseDisplay(display);
  return 0;
}
