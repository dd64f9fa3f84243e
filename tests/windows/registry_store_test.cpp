// The settings in the Windows registry itself (the test's own Wine prefix):
// the stored forms are those of the Linux store, byte for byte, as the
// system's own tools read them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "settings/SettingsSchema.h"
#include "support/StoreFixture.h"

namespace halvorine::test {
namespace {

// A value as the registry holds it: type and raw bytes; status 2 when missing.
struct Stored {
  LONG status = 0;
  DWORD type = 0;
  std::string bytes;
};

Stored Query(const std::string& name) {
  Stored stored;
  HKEY key = nullptr;
  stored.status = RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKeyPath.c_str(), 0, KEY_READ, &key);
  if (stored.status != ERROR_SUCCESS) return stored;
  DWORD size = 0;
  stored.status = RegQueryValueExA(key, name.c_str(), nullptr, &stored.type, nullptr, &size);
  if (stored.status == ERROR_SUCCESS) {
    stored.bytes.assign(size, '\0');
    stored.status = RegQueryValueExA(key, name.c_str(), nullptr, &stored.type,
                                     reinterpret_cast<BYTE*>(stored.bytes.data()), &size);
    stored.bytes.resize(size);
  }
  RegCloseKey(key);
  return stored;
}

class RegistryStore : public StoreFixture {};

TEST_F(RegistryStore, TextsAreStoredWithTheirNulAndEmptyTextsWithNoData) {
  CreateSettingsKey(*store_, kSettingsRoot, kSettingsKeyPath);
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"C:\\Pictures\\Tavrin Ardune1.jpg", std::string("C:\\Pictures\\Tavrin Ardune1.jpg\0", 31)},
      {"Yes", std::string("Yes\0", 4)},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteSettingText(*store_, "ImageFile3", c.text);
    Stored stored = Query("ImageFile3");
    ASSERT_EQ(stored.status, ERROR_SUCCESS);
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored.bytes, c.bytes);
    EXPECT_EQ(ReadSettingText(*store_, "ImageFile3"), c.text);
  }
}

TEST_F(RegistryStore, NumbersAreLittleEndianDwords) {
  CreateSettingsKey(*store_, kSettingsRoot, kSettingsKeyPath);
  WriteSetting(*store_, kSettingsRoot, kSettingsKeyPath, "Number", SettingValue(0x01020304), kRegDword);
  Stored stored = Query("Number");
  ASSERT_EQ(stored.status, ERROR_SUCCESS);
  EXPECT_EQ(stored.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(stored.bytes, std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(ReadSetting(*store_, kSettingsRoot, kSettingsKeyPath, "Number").ToInteger(), 0x01020304);
}

TEST_F(RegistryStore, MissingValuesAndKeysReadAsEmpty) {
  EXPECT_EQ(Query("DefaultSet").status, ERROR_FILE_NOT_FOUND);  // no key yet
  EXPECT_TRUE(ReadSetting(*store_, kSettingsRoot, kSettingsKeyPath, "DefaultSet").IsEmpty());
  WriteSettingText(*store_, "ImageFile0", "lost");  // no key: nothing is written, nothing fails
  EXPECT_EQ(Query("ImageFile0").status, ERROR_FILE_NOT_FOUND);
  CreateSettingsKey(*store_, kSettingsRoot, kSettingsKeyPath);
  EXPECT_EQ(Query("ImageFile0").status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadSettingText(*store_, "ImageFile0"), "");
}

}  // namespace
}  // namespace halvorine::test
