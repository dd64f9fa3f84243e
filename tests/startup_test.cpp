// Start-up's logic with a stand-in window system: the settings check, the
// first-run defaults and the dispatch to the modes.
#include <gtest/gtest.h>

#include "platform/ProgramFolder.h"
#include "startup/Startup.h"
#include "support/StoreFixture.h"

namespace halvorine::test {
namespace {

// A file of the stand-in program folder, as this system writes paths.
std::string InFolder(const std::string& name) { return "/opt/halvorine" + std::string(1, platform::kPathSeparator) + name; }

struct FakePlatform : StartupPlatform {
  std::string command_line;
  std::vector<std::string> calls;
  std::string CommandLine() override { return command_line; }
  std::string ProgramFolder() override { return "/opt/halvorine"; }
  void ShowPreview(std::int32_t host) override { calls.push_back("preview " + std::to_string(host)); }
  void ShowSettingsDialog() override { calls.push_back("settings"); }
  void StartFullScreen() override { calls.push_back("full screen"); }
  void ShowMessage(const std::string& text, const std::string& title) override {
    calls.push_back("message [" + title + "] " + text);
  }
};

class Startup : public StoreFixture {
 protected:
  std::vector<std::string> RunMain(const std::string& command_line) {
    FakePlatform platform;
    platform.command_line = command_line;
    Main(platform);
    return platform.calls;
  }
  void ExpectDefaults() {
    EXPECT_EQ(Raw("DefaultSet"), std::string("Yes\0", 4));
    EXPECT_EQ(Raw("ImageFile0"), InFolder("Tavrin Ardune1.jpg") + '\0');
    EXPECT_EQ(TextUpToNul(Raw("ImageFile7")), InFolder("Tavrin Belwick4.jpg"));
    EXPECT_EQ(TextUpToNul(Raw("ImageFile8")), InFolder("Tavrin Corrath1.jpg"));
    EXPECT_EQ(TextUpToNul(Raw("ImageFile15")), InFolder("Tavrin Delmory4.jpg"));
    EXPECT_EQ(TextUpToNul(Raw("MP3File")), InFolder("Drennow.mp3"));
    for (int n = 16; n < 40; ++n) EXPECT_FALSE(Exists(ImageFileName(n))) << n;
    for (const char* name : {kImageResolution, kMaxImageResolutionWidth, kMaxImageResolutionHeight})
      EXPECT_FALSE(Exists(name)) << name;
  }
};

TEST_F(Startup, DispatchesEachSwitch) {
  CreateKeyAndWrite(kDefaultSet, "Yes");
  struct Case {
    const char* command_line;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"/s", {"full screen"}},
      {" /S ", {"full screen"}},
      {"/S:1234", {"full screen"}},
      {"-s", {"settings"}},
      {"s", {"settings"}},
      {"/c:1234", {"settings"}},
      {"", {"settings"}},
      {"/p 1234", {"preview 1234"}},
      {"/P:1234", {"preview 1234"}},
      {"/P1234", {"preview 234"}},
      {"/P 99999999999", {"message [Halvorine] Error 6 Overflow"}},
      {"/a", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RunMain(c.command_line), c.calls) << '"' << c.command_line << '"';
}

TEST_F(Startup, FirstRunWritesDefaultsInEveryMode) {
  for (const char* command_line : {"/a", "/s", "/c", "/p 5", "", "/P 99999999999"}) {
    SCOPED_TRACE(command_line);
    TempDir dir;
    UseFreshStore(dir);
    RunMain(command_line);
    ExpectDefaults();
  }
}

TEST_F(Startup, DefaultSetDecidesWhetherDefaultsAreWrittenAgain) {
  struct Case {
    const char* what;
    std::function<void(Startup&)> seed;
    bool rewritten;
  };
  const std::vector<Case> cases = {
      {"No", [](Startup& t) { t.CreateKeyAndWrite(kDefaultSet, "No"); }, true},
      {"no", [](Startup& t) { t.CreateKeyAndWrite(kDefaultSet, "no"); }, false},
      {"Yes", [](Startup& t) { t.CreateKeyAndWrite(kDefaultSet, "Yes"); }, false},
      {"anything else", [](Startup& t) { t.CreateKeyAndWrite(kDefaultSet, "Maybe"); }, false},
      {"missing", [](Startup&) { CreateSettingsKey(kSettingsRoot, kSettingsKeyPath); }, true},
      {"empty", [](Startup& t) { t.CreateKeyAndWrite(kDefaultSet, ""); }, true},
      {"Yes without NUL", [](Startup& t) { t.StoreRaw(kDefaultSet, platform::kRegSz, "Yes"); }, false},
      {"No without NUL (reads as N)", [](Startup& t) { t.StoreRaw(kDefaultSet, platform::kRegSz, "No"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    UseFreshStore(dir);
    c.seed(*this);
    CreateSettingsKey(kSettingsRoot, kSettingsKeyPath);
    WriteSettingText("ImageFile0", "/mine.jpg");
    WriteSettingText("ImageFile20", "/kept.jpg");
    WriteSettingText(kImageResolution, "1");
    RunMain("/a");
    EXPECT_EQ(TextUpToNul(Raw("ImageFile0")), c.rewritten ? InFolder("Tavrin Ardune1.jpg") : "/mine.jpg");
    EXPECT_EQ(TextUpToNul(Raw("ImageFile20")), "/kept.jpg");
    EXPECT_EQ(TextUpToNul(Raw(kImageResolution)), "1");
    if (c.rewritten) {
      EXPECT_EQ(Raw(kDefaultSet), std::string("Yes\0", 4));
    }
  }
}

TEST_F(Startup, SecondStartWritesNothing) {
  RunMain("/a");
  WriteSettingText("ImageFile1", "/changed.jpg");
  RunMain("/a");
  EXPECT_EQ(TextUpToNul(Raw("ImageFile1")), "/changed.jpg");
}

}  // namespace
}  // namespace halvorine::test
