// The command line as Windows hands it to a screen saver: the program's own
// name first (quoted when it holds spaces, or in its short form), then the
// switch, as the display settings and the Install command write them.
#include <gtest/gtest.h>

#include "app/windows/WinPlatform.h"
#include "startup/Startup.h"

namespace halvorine::test {
namespace {

TEST(WindowsCommandLine, TheSwitchIsWhatFollowsTheProgramsName) {
  const struct {
    const char* line;
    const char* arguments;
    StartMode mode;
  } cases[] = {
      {"\"C:\\Program Files\\Halvorine\\Tavrin.scr\" /S", "/S", StartMode::kFullScreen},
      {"C:\\WINDOWS\\TAVRIN~1.SCR /p 1234", "/p 1234", StartMode::kPreview},
      {"\"C:\\Halvorine\\Tavrin.scr\"   /c:1234", "/c:1234", StartMode::kSettings},
      {"\"C:\\Program Files\\Halvorine\\Tavrin.scr\"", "", StartMode::kSettings},
      {"Tavrin.scr\t/a", "/a", StartMode::kNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ArgumentsOf(c.line), c.arguments);
    EXPECT_EQ(ModeOf(ArgumentsOf(c.line)), c.mode);
  }
  EXPECT_EQ(HostWindowOf(ArgumentsOf("C:\\WINDOWS\\TAVRIN~1.SCR /p 1234")), 1234);
}

}  // namespace
}  // namespace halvorine::test
