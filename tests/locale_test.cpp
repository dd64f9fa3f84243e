// Numbers in files and settings read the same in every locale: the mesh,
// the resolution choice, the dialog's sizes and the preview's window number,
// in the C locale and in one with a decimal comma.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/RuntimeError.h"
#include "xfile/XFile.h"
#include "settings/SettingValue.h"
#include "settings_dialog/SettingsRules.h"
#include "startup/LenientNumber.h"
#include "support/Locale.h"
#include "viewer/ViewerArithmetic.h"

namespace halvorine::test {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(Locale, NumbersFromFilesAndSettingsReadTheSameInEveryLocale) {
  const std::string cylinder = ReadFile(HALVORINE_SOURCE_DIR "/data/Cylinder.x");
  xfile::XMeshData reference;
  std::string error;
  ASSERT_TRUE(xfile::ParseXFile(cylinder, &reference, &error)) << error;

  for (const char* name : {"C", kDecimalCommaLocale}) {
    SCOPED_TRACE(name);
    ScopedLocale locale(name);
    ASSERT_TRUE(locale.ok()) << "the test locale is missing from " << TestLocalePath();
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    EXPECT_STREQ(printed, std::string(name) == "C" ? "1.5" : "1,5") << "the locale is not what the test needs";

    xfile::XMeshData mesh;
    ASSERT_TRUE(xfile::ParseXFile(cylinder, &mesh, &error)) << error;
    ASSERT_EQ(mesh.corners.size(), reference.corners.size());
    EXPECT_EQ(std::memcmp(mesh.corners.data(), reference.corners.data(), mesh.corners.size() * sizeof(xfile::XVertex)), 0);

    EXPECT_EQ(SettingValue("1.0").ToDouble(), 1.0);
    EXPECT_EQ(SettingValue(" 0.25\t").ToDouble(), 0.25);
    EXPECT_EQ(SettingValue("2.5").ToInteger(), 2);
    EXPECT_EQ(SettingValue("-1.5e1").ToInteger(), -15);
    EXPECT_THROW(SettingValue("1,0").ToDouble(), RuntimeError) << "a comma is no decimal point in a setting";
    EXPECT_EQ(TextureSizeFor(2048, 2048, "1.0"), (TextureSize{1024, 1024}));
    EXPECT_EQ(ResolutionOptionFor("1.0"), 1);
    auto tips = ToolTipsFor("999.0", "4096", ",");
    ASSERT_TRUE(tips);
    EXPECT_EQ(tips->medium, "Half maximum your computer can do (automatically detected to be 499,5x2048)");

    EXPECT_EQ(ReadLenientNumber("1.5D2"), 150);
    EXPECT_EQ(ReadLenientInt32(" 12 34.5"), 1234);  // 1234.5, halves to even
    EXPECT_EQ(ReadLenientInt32("&H1C00003"), 0x1C00003);
  }
}

TEST(Locale, TheDecimalSeparatorIsAWholeCharacter) {
  // Arabic's separator takes two bytes in UTF-8.
  EXPECT_EQ(ShortestDecimal(249.75, "\u066B"), "249\u066B75");
  EXPECT_EQ(ShortestDecimal(1024, "\u066B"), "1024");
  EXPECT_EQ(ShortestDecimal(499.5, "."), "499.5");
}

}  // namespace
}  // namespace halvorine::test
