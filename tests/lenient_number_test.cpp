// The lenient number reader behind the preview's window handle, and the
// start-up switch.
#include <gtest/gtest.h>

#include "platform/RuntimeError.h"
#include "startup/LenientNumber.h"
#include "startup/Startup.h"

namespace halvorine {
namespace {

TEST(LenientNumber, ReadsAsTheNumberReaderDoes) {
  struct Case {
    const char* text;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"1234", 1234},        {"  12 34 ", 1234},      {"1\t2\n3", 123},     {"", 0},
      {"abc", 0},            {"12abc", 12},           {"12,5", 12},         {"-42", -42},
      {"+7", 7},             {"&H1F", 31},            {"&h1f", 31},         {"&HFG", 15},
      {"&O17", 15},          {"&o78", 7},             {"&H", 0},            {"2.5", 2},
      {"3.5", 4},            {"-2.5", -2},            {"0.5", 0},           {"1.5", 2},
      {"1e3", 1000},         {"1E+2", 100},           {"1d2", 100},         {"1e", 1},
      {".5", 0},             {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
      {"2147483647.4", 2147483647}, {"-2147483648.5", -2147483647 - 1},  {"&H7FFFFFFF", 2147483647},
      {"0x1F", 0},           {"- 5", -5},             {"1 2.3 4", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadLenientInt32(c.text), c.expected) << '"' << c.text << '"';
}

TEST(LenientNumber, BeyondThirtyTwoBitsIsAnOverflow) {
  for (const char* text : {"2147483648", "2147483647.5", "-2147483649", "99999999999", "&H80000000", "1e400"}) {
    try {
      ReadLenientInt32(text);
      ADD_FAILURE() << text << ": no error";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, kErrOverflow) << text;
      EXPECT_STREQ(error.what(), "Overflow");
    }
  }
}

TEST(StartupSwitch, SelectsTheMode) {
  struct Case {
    const char* command_line;
    StartMode mode;
  };
  const Case cases[] = {
      {"/s", StartMode::kFullScreen},     {" /S ", StartMode::kFullScreen},
      {"/S:1234", StartMode::kFullScreen}, {"-s", StartMode::kSettings},
      {"s", StartMode::kSettings},        {"S", StartMode::kSettings},
      {"/c:1234", StartMode::kSettings},  {"/C", StartMode::kSettings},
      {"", StartMode::kSettings},         {"   ", StartMode::kSettings},
      {"/p 1234", StartMode::kPreview},   {"/P:1234", StartMode::kPreview},
      {"/a", StartMode::kNothing},        {"/x", StartMode::kSettings},
      {"/", StartMode::kSettings},        {"\t/S", StartMode::kSettings},
  };
  for (const Case& c : cases) EXPECT_EQ(ModeOf(c.command_line), c.mode) << '"' << c.command_line << '"';
}

TEST(StartupSwitch, PreviewHostIsReadFromTheFourthCharacter) {
  EXPECT_EQ(HostWindowOf("/p 1234"), 1234);
  EXPECT_EQ(HostWindowOf("/P:1234"), 1234);
  EXPECT_EQ(HostWindowOf("/P1234"), 234);
  EXPECT_EQ(HostWindowOf("  /p 0x01c00003 "), 0);
  EXPECT_EQ(HostWindowOf("/p &H1C00003"), 0x1C00003);
  EXPECT_EQ(HostWindowOf("/P"), 0);
  EXPECT_THROW(HostWindowOf("/P 99999999999"), RuntimeError);
}

}  // namespace
}  // namespace halvorine
