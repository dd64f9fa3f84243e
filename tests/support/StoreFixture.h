#pragma once
// Points the settings store at a database in a temporary folder, for this
// process (through the store object) and for programs it starts (through
// XDG_CONFIG_HOME), and reads it back as the program would.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/linux/store/SqliteRegistry.h"
#include "settings/SettingsSchema.h"
#include "support/TempDir.h"

namespace halvorine::test {

class StoreFixture : public ::testing::Test {
 public:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    Reconnect();
  }
  void TearDown() override { platform::SetUserRegistryForTesting(nullptr); }

  // A new connection, as a newly started instance would open.
  void Reconnect() {
    platform::SetUserRegistryForTesting(nullptr);
    store_ = std::make_unique<platform::SqliteRegistry>(DatabasePath());
    platform::SetUserRegistryForTesting(store_.get());
  }
  std::string DatabasePath() const { return dir_ / "halvorine/registry.db"; }

  // A store of its own in `dir`, empty: for one case of a table.
  void UseFreshStore(const TempDir& dir) {
    platform::SetUserRegistryForTesting(nullptr);
    store_ = std::make_unique<platform::SqliteRegistry>(dir / "registry.db");
    platform::SetUserRegistryForTesting(store_.get());
  }

  // The raw stored text of a setting (with its NUL), "" when absent.
  std::string Raw(const std::string& name) {
    return ReadSetting(kSettingsRoot, kSettingsKeyPath, name).ToText();
  }
  bool Exists(const std::string& name) {
    return !ReadSetting(kSettingsRoot, kSettingsKeyPath, name).IsEmpty();
  }
  void CreateKeyAndWrite(const std::string& name, const std::string& text) {
    CreateSettingsKey(kSettingsRoot, kSettingsKeyPath);
    WriteSettingText(name, text);
  }
  // Stores bytes as they are, as other software could.
  void StoreRaw(const std::string& name, std::int32_t type, const std::string& bytes) {
    platform::HKey key = 0;
    ASSERT_EQ(store_->CreateKey(kSettingsRoot, kSettingsKeyPath, &key), 0);
    ASSERT_EQ(store_->SetValue(key, name, type, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               static_cast<std::uint32_t>(bytes.size())),
              0);
    store_->CloseKey(key);
  }

  TempDir dir_;
  std::unique_ptr<platform::SqliteRegistry> store_;
};

}  // namespace halvorine::test
