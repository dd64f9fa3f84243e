#pragma once
// Points the settings store at a database in a temporary folder, for this
// process (through the store object, which `system_` gives out with the
// system's other services) and for programs it starts (through
// XDG_CONFIG_HOME), and reads it back as the program would. On Windows the
// store is the registry itself (of the test's own Wine prefix): the
// settings key is emptied instead.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif
#include "settings/SettingsSchema.h"
#include "support/SystemPlatform.h"
#include "support/TempDir.h"

namespace halvorine::test {

using StoreType = SystemStore;

class StoreFixture : public ::testing::Test {
 public:
  void SetUp() override {
#ifdef _WIN32
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKeyPath.c_str());
#else
    ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
#endif
    Reconnect();
  }

  // A new connection, as a newly started instance would open.
  void Reconnect() {
    store_.reset();
#ifdef _WIN32
    store_ = std::make_unique<StoreType>();
#else
    store_ = std::make_unique<StoreType>(DatabasePath());
#endif
    system_.UseStore(*store_);
  }
  std::string DatabasePath() const { return dir_ / "halvorine/registry.db"; }

  // A store of its own in `dir`, empty: for one case of a table.
  void UseFreshStore([[maybe_unused]] const TempDir& dir) {
    store_.reset();
#ifdef _WIN32
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKeyPath.c_str());
    store_ = std::make_unique<StoreType>();
#else
    store_ = std::make_unique<StoreType>(dir / "registry.db");
#endif
    system_.UseStore(*store_);
  }

  // The raw stored text of a setting (with its NUL), "" when absent.
  std::string Raw(const std::string& name) {
    return ReadSetting(*store_, kSettingsRoot, kSettingsKeyPath, name).ToText();
  }
  bool Exists(const std::string& name) {
    return !ReadSetting(*store_, kSettingsRoot, kSettingsKeyPath, name).IsEmpty();
  }
  void CreateKeyAndWrite(const std::string& name, const std::string& text) {
    CreateSettingsKey(*store_, kSettingsRoot, kSettingsKeyPath);
    WriteSettingText(*store_, name, text);
  }
  // Stores bytes as they are, as other software could.
  void StoreRaw(const std::string& name, std::int32_t type, const std::string& bytes) {
    platform::HKey key = 0;
    ASSERT_EQ(store_->CreateKey(kSettingsRoot, kSettingsKeyPath, &key), 0);
    // A byte other than NUL after the data: the registry's ANSI calls count
    // a forgotten terminating NUL themselves when one follows.
    const std::string guarded = bytes + 'X';
    ASSERT_EQ(store_->SetValue(key, name, type, reinterpret_cast<const std::uint8_t*>(guarded.data()),
                               static_cast<std::uint32_t>(bytes.size())),
              0);
    store_->CloseKey(key);
  }

  TempDir dir_;
  std::unique_ptr<StoreType> store_;
  SystemPlatform system_;
};

}  // namespace halvorine::test
