// The viewer hosted by a screen-saver daemon: drawing inside the window named
// by XSCREENSAVER_WINDOW, deaf to input there, and ended by SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <set>
#include <thread>

#include "support/Process.h"
#include "support/SoundRecorder.h"
#include "support/StoreFixture.h"
#include "support/X11.h"

namespace halvorine::test {
namespace {

using namespace std::chrono_literals;

class HostedViewer : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    ASSERT_EQ(RunProgram({"/a"})->exit_code, 0);
  }
  std::unique_ptr<Process> StartHosted(const std::string& host, std::vector<std::string> extra = {}) {
    ::setenv("XSCREENSAVER_WINDOW", host.c_str(), 1);
    std::vector<std::string> argv{ProgramPath(), "/S"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto process = std::make_unique<Process>(argv);
    ::unsetenv("XSCREENSAVER_WINDOW");
    return process;
  }
  static std::string Hex(unsigned long id) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%lx", id);
    return buffer;
  }
  // Many colours in the window's area: a panorama is drawn there.
  static bool ShowsAPanorama(const Picture& shot) {
    std::set<std::uint32_t> colours(shot.pixels.begin(), shot.pixels.end());
    return colours.size() > 300;
  }
  X11Display x_;
};

TEST_F(HostedViewer, DrawsInsideTheHostIgnoresInputAndEndsOnSigterm) {
  ASSERT_TRUE(SoundServerAvailable());
  Picture before = x_.GrabScreen();
  unsigned long host = x_.CreateWindow(100, 80, 565, 317, 0x000000);
  // xscreensaver's settings app also passes --window-id.
  auto viewer = StartHosted(Hex(host), {"--window-id", Hex(host)});
  ASSERT_TRUE(WaitFor([&] { return ShowsAPanorama(x_.Grab(host)); }, 20s)) << "nothing drawn in the host";
  ASSERT_EQ(x_.Children(host).size(), 1u);
  int w = 0, h = 0;
  x_.WindowSize(x_.Children(host)[0], &w, &h);
  EXPECT_EQ(w, 565);
  EXPECT_EQ(h, 317);
  // Nothing outside the host: no full-screen window, the pointer left alone.
  EXPECT_TRUE(x_.FindWindows("Loading Halvorine...").empty());
  Picture screen = x_.GrabScreen();
  EXPECT_EQ(screen.At(20, 20).r, before.At(20, 20).r);
  EXPECT_EQ(screen.At(x_.ScreenWidth() - 20, x_.ScreenHeight() - 20).g,
            before.At(x_.ScreenWidth() - 20, x_.ScreenHeight() - 20).g);

  Capture("xdotool mousemove 300 200 sleep 0.1 mousemove 320 220 click 1 key Escape key a");
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(viewer->Running()) << "input inside the host ended the run";
  EXPECT_TRUE(x_.PointerVisible());

  std::this_thread::sleep_for(1000ms);
  EXPECT_GT(Record(600ms).Rms(0), 1000) << "no music while hosted";
  auto asked = std::chrono::steady_clock::now();
  viewer->Signal(SIGTERM);
  auto ended = viewer->Wait(5s);
  ASSERT_TRUE(ended) << "SIGTERM did not end it";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
  EXPECT_EQ(ended->signal, SIGTERM) << "not ended by the signal (exit " << ended->exit_code << ")";
  EXPECT_LT(Record(600ms).Rms(0), 50) << "the music goes on";
  x_.DestroyWindow(host);
}

TEST_F(HostedViewer, EndsWhenTheHostWindowGoes) {
  unsigned long host = x_.CreateWindow(0, 0, 320, 240, 0x000000);
  auto viewer = StartHosted(std::to_string(host));
  ASSERT_TRUE(WaitFor([&] { return ShowsAPanorama(x_.Grab(host)); }, 20s));
  x_.DestroyWindow(host);
  auto ended = viewer->Wait(5s);
  ASSERT_TRUE(ended) << "still running without its host";
  EXPECT_EQ(ended->signal, 0) << "crashed";
}

TEST_F(HostedViewer, AHostThatIsNoWindowIsRefused) {
  unsigned long pixmap = x_.CreatePixmap(320, 240);
  for (const std::string& host :
       {std::string("0x7ffffff0"), std::string("not-a-window"), std::string("12345"), std::to_string(pixmap)}) {
    std::string out = Capture("XSCREENSAVER_WINDOW=" + host + " '" + ProgramPath() + "' /S 2>&1; echo \"exit=$?\"");
    EXPECT_NE(out.find("names no window"), std::string::npos) << out;
    EXPECT_EQ(out.find("exit=0"), std::string::npos) << out;
    EXPECT_TRUE(x_.FindWindows("Loading Halvorine...").empty());
  }
  x_.FreePixmap(pixmap);
}

}  // namespace
}  // namespace halvorine::test
