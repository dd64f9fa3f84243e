// The settings store: the registry's rules for stored forms, keys and names,
// several instances at once, and a damaged or unusable database file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/RuntimeError.h"
#include "support/Process.h"
#include "support/StoreFixture.h"

namespace halvorine::test {
namespace {

using platform::kRegBinary;
using platform::kRegExpandSz;

class SettingsStore : public StoreFixture {};

struct ReadBackCase {
  const char* what;
  std::function<void(SettingsStore&)> store;  // what is written first
  SettingValue expected;                      // what ReadSetting(store, ..., "Value") gives
};

TEST_F(SettingsStore, ReadsBackWhatTheRegistryWould) {
  const std::vector<ReadBackCase> cases = {
      {"a missing value", [](SettingsStore& t) { CreateSettingsKey(*t.store_, kSettingsRoot, kSettingsKeyPath); },
       SettingValue()},
      {"a missing key", [](SettingsStore&) {}, SettingValue()},
      {"a text, with its NUL",
       [](SettingsStore& t) { t.CreateKeyAndWrite("Value", "Yes"); }, SettingValue(std::string("Yes\0", 4))},
      {"an empty text, with no NUL", [](SettingsStore& t) { t.CreateKeyAndWrite("Value", ""); },
       SettingValue(std::string())},
      {"a DWORD",
       [](SettingsStore& t) {
         CreateSettingsKey(*t.store_, kSettingsRoot, kSettingsKeyPath);
         WriteSetting(*t.store_, kSettingsRoot, kSettingsKeyPath, "Value", SettingValue(7), kRegDword);
       },
       SettingValue(7)},
      {"a negative DWORD written from text",
       [](SettingsStore& t) {
         CreateSettingsKey(*t.store_, kSettingsRoot, kSettingsKeyPath);
         WriteSetting(*t.store_, kSettingsRoot, kSettingsKeyPath, "Value", SettingValue("-12"), kRegDword);
       },
       SettingValue(-12)},
      {"REG_EXPAND_SZ", [](SettingsStore& t) { t.StoreRaw("Value", kRegExpandSz, std::string("x\0", 2)); },
       SettingValue()},
      {"REG_BINARY", [](SettingsStore& t) { t.StoreRaw("Value", kRegBinary, "\x01\x02"); }, SettingValue()},
      {"a text stored without NUL by other software",
       [](SettingsStore& t) { t.StoreRaw("Value", kRegSz, "Yes"); }, SettingValue("Yes")},
      {"a text holding a NUL in the middle",
       [](SettingsStore& t) { t.StoreRaw("Value", kRegSz, std::string("a\0b\0", 4)); },
       SettingValue(std::string("a\0b\0", 4))},
      {"an unknown type passed to the write",
       [](SettingsStore& t) {
         CreateSettingsKey(*t.store_, kSettingsRoot, kSettingsKeyPath);
         WriteSetting(*t.store_, kSettingsRoot, kSettingsKeyPath, "Value", SettingValue("x"), kRegBinary);
       },
       SettingValue()},
      {"a name in another case",
       [](SettingsStore& t) { t.CreateKeyAndWrite("VALUE", "a"); }, SettingValue(std::string("a\0", 2))},
      {"the last of two writes",
       [](SettingsStore& t) {
         t.CreateKeyAndWrite("Value", "first");
         WriteSettingText(*t.store_, "vAlUe", "second");
       },
       SettingValue(std::string("second\0", 7))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    UseFreshStore(dir);
    c.store(*this);
    SettingValue read = ReadSetting(*store_, kSettingsRoot, kSettingsKeyPath, "Value");
    EXPECT_EQ(read, c.expected);
    EXPECT_EQ(read.ToText(), c.expected.ToText());
  }
}

TEST_F(SettingsStore, EmptyReadsAsEmptyText) {
  EXPECT_EQ(ReadSetting(*store_, kSettingsRoot, kSettingsKeyPath, "Missing").ToText(), "");
  EXPECT_EQ(SettingValue(-5).ToText(), "-5");
}

TEST_F(SettingsStore, WriteUnderMissingKeyStoresNothingAndCreatesNoKey) {
  WriteSettingText(*store_, "DefaultSet", "Yes");
  platform::HKey key = 0;
  EXPECT_EQ(store_->OpenKey(kSettingsRoot, kSettingsKeyPath, &key), platform::kErrorFileNotFound);
  EXPECT_EQ(store_->OpenKey(kSettingsRoot, "Software", &key), platform::kErrorFileNotFound);
  EXPECT_FALSE(Exists("DefaultSet"));
}

TEST_F(SettingsStore, CreatingAKeyCreatesEveryPartOfItsPath) {
  CreateSettingsKey(*store_, kSettingsRoot, kSettingsKeyPath);
  for (const char* path : {"Software", "SOFTWARE\\orrindale", "software\\Orrindale\\MIRELLO"}) {
    platform::HKey key = 0;
    EXPECT_EQ(store_->OpenKey(kSettingsRoot, path, &key), 0) << path;
    store_->CloseKey(key);
  }
  WriteSetting(*store_, kSettingsRoot, "SOFTWARE\\ORRINDALE\\MIRELLO", "Value", SettingValue("x"), kRegSz);
  EXPECT_EQ(Raw("Value"), std::string("x\0", 2));
}

TEST_F(SettingsStore, TypedProceduresReportTheStatus) {
  platform::HKey key = 0;
  ASSERT_EQ(store_->CreateKey(kSettingsRoot, kSettingsKeyPath, &key), 0);
  EXPECT_EQ(WriteTypedValue(*store_, key, "Value", kRegBinary, SettingValue("x")), 0);
  SettingValue value("untouched");
  EXPECT_EQ(ReadTypedValue(*store_, key, "Value", value), platform::kErrorFileNotFound);
  EXPECT_EQ(value, SettingValue("untouched"));
  EXPECT_EQ(ReadTypedValue(*store_, 0, "Value", value), platform::kErrorInvalidHandle);
  StoreRaw("Binary", kRegBinary, "ab");
  EXPECT_EQ(ReadTypedValue(*store_, key, "Binary", value), -1);
  EXPECT_EQ(value, SettingValue("untouched"));
  EXPECT_NE(WriteTypedValue(*store_, 0, "Value", kRegSz, SettingValue("x")), 0);
  store_->CloseKey(key);
}

TEST_F(SettingsStore, DwordWriteOfTextThatIsNoNumberIsATypeMismatch) {
  CreateSettingsKey(*store_, kSettingsRoot, kSettingsKeyPath);
  try {
    WriteSetting(*store_, kSettingsRoot, kSettingsKeyPath, "Value", SettingValue("abc"), kRegDword);
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kErrTypeMismatch);
  }
  EXPECT_FALSE(Exists("Value"));
}

TEST_F(SettingsStore, ValuesOutliveTheConnection) {
  CreateKeyAndWrite("ImageFile3", "/pictures/a b.jpg");
  Reconnect();
  EXPECT_EQ(Raw("ImageFile3"), std::string("/pictures/a b.jpg\0", 18));
}

// A store in which another instance writes a longer text between a
// reader's size query and its read, as two instances sharing the key can.
class GrowingBetweenCalls final : public platform::Registry {
 public:
  platform::RegStatus OpenKey(HKey, const std::string&, HKey* key) override {
    *key = 0x100;
    return 0;
  }
  platform::RegStatus CreateKey(HKey root, const std::string& path, HKey* key) override { return OpenKey(root, path, key); }
  platform::RegStatus QueryValue(HKey, const std::string&, std::int32_t* type, std::uint8_t* data,
                                 std::uint32_t* size) override {
    const std::string& text = data ? longer_ : shorter_;  // the write lands between the two calls
    *type = platform::kRegSz;
    if (data && *size < text.size()) {
      *size = static_cast<std::uint32_t>(text.size());
      return platform::kErrorMoreData;
    }
    if (data) std::memcpy(data, text.data(), text.size());
    *size = static_cast<std::uint32_t>(text.size());
    return 0;
  }
  platform::RegStatus SetValue(HKey, const std::string&, std::int32_t, const std::uint8_t*, std::uint32_t) override {
    return 0;
  }
  platform::RegStatus CloseKey(HKey) override { return 0; }

 private:
  const std::string shorter_{"A9\0", 3}, longer_{"B10\0", 4};
};

TEST(SettingsStoreSharing, ATextWrittenLongerWhileItIsReadIsReadWhole) {
  GrowingBetweenCalls store;
  EXPECT_EQ(ReadSettingText(store, "Shared"), "B10");
}

TEST_F(SettingsStore, TwoProcessesWritingAndReadingAtOnceLoseNothing) {
  CreateSettingsKey(*store_, kSettingsRoot, kSettingsKeyPath);
  constexpr int kWrites = 300;
  auto child = [&](char who) -> int {
    // A fresh connection of its own, as a second instance has.
    platform::SqliteRegistry own(DatabasePath());
    int bad = 0;
    for (int i = 0; i < kWrites; ++i) {
      std::string mine = std::string(1, who) + std::to_string(i);
      WriteSettingText(own, std::string("Own") + who + std::to_string(i), mine);
      WriteSettingText(own, "Shared", mine);
      std::string shared = TextUpToNul(ReadSetting(own, kSettingsRoot, kSettingsKeyPath, "Shared").ToText());
      // Whatever the other side did, a read sees some complete write.
      if (shared.size() < 2 || (shared[0] != 'A' && shared[0] != 'B')) {
        ++bad;
        std::fprintf(stderr, "%c: read \"%s\" after write %d\n", who, shared.c_str(), i);
      }
    }
    return bad == 0 ? 0 : 1;
  };
  // No connection may cross a fork: SQLite's locks belong to the process.
  store_.reset();
  pid_t a = ::fork();
  if (a == 0) ::_exit(child('A'));
  pid_t b = ::fork();
  if (b == 0) ::_exit(child('B'));
  int status_a = 0, status_b = 0;
  ::waitpid(a, &status_a, 0);
  ::waitpid(b, &status_b, 0);
  EXPECT_TRUE(WIFEXITED(status_a) && WEXITSTATUS(status_a) == 0);
  EXPECT_TRUE(WIFEXITED(status_b) && WEXITSTATUS(status_b) == 0);

  Reconnect();
  for (char who : {'A', 'B'})
    for (int i = 0; i < kWrites; ++i)
      ASSERT_EQ(Raw(std::string("Own") + who + std::to_string(i)),
                std::string(1, who) + std::to_string(i) + '\0');
  std::string last = TextUpToNul(Raw("Shared"));
  EXPECT_TRUE(last == "A" + std::to_string(kWrites - 1) || last == "B" + std::to_string(kWrites - 1));
}

std::vector<std::filesystem::path> DamagedCopies(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("registry.db.damaged-")) found.push_back(entry.path());
  return found;
}

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SettingsStore, AFileThatIsNoDatabaseIsKeptAsideAndReplaced) {
  std::filesystem::create_directories(dir_.path() / "halvorine");
  const std::string garbage(4096, 'x');
  std::ofstream(DatabasePath(), std::ios::binary) << garbage;
  Reconnect();
  EXPECT_TRUE(ReadSetting(*store_, kSettingsRoot, kSettingsKeyPath, "DefaultSet").IsEmpty());
  auto copies = DamagedCopies(dir_.path() / "halvorine");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(Contents(copies[0]), garbage);  // the user's file, untouched
  CreateKeyAndWrite("DefaultSet", "Yes");
  Reconnect();
  EXPECT_EQ(Raw("DefaultSet"), std::string("Yes\0", 4));
}

TEST_F(SettingsStore, ADatabaseDamagedInsideIsKeptAsideAndReplaced) {
  CreateSettingsKey(*store_, kSettingsRoot, kSettingsKeyPath);
  for (int i = 0; i < 200; ++i) WriteSettingText(*store_, ImageFileName(i % 40) + "x" + std::to_string(i), std::string(200, 'p'));
  store_.reset();
  // Fold the write-ahead log into the file, then scribble over its inner pages.
  ASSERT_EQ(std::system(("sqlite3 '" + DatabasePath() + "' 'PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;' >/dev/null").c_str()), 0);
  {
    std::fstream file(DatabasePath(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(4096);
    std::string junk(4096 * 4, '\xA5');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  Reconnect();
  EXPECT_TRUE(ReadSetting(*store_, kSettingsRoot, kSettingsKeyPath, "ImageFile0x0").IsEmpty());
  EXPECT_EQ(DamagedCopies(dir_.path() / "halvorine").size(), 1u);
  CreateKeyAndWrite("MP3File", "/m.mp3");
  EXPECT_EQ(Raw("MP3File"), std::string("/m.mp3\0", 7));
}

TEST_F(SettingsStore, TablesOfAnotherShapeAreKeptAsideAndSaidSo) {
  struct Case {
    const char* what;
    const char* sql;
    bool kept_aside;
  };
  const Case cases[] = {
      {"our values table with other columns", "CREATE TABLE registry_values(x TEXT); INSERT INTO registry_values VALUES('mine');", true},
      {"our keys table with other columns", "CREATE TABLE registry_keys(root INTEGER, path TEXT, extra TEXT);", true},
      {"another program's tables only", "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('kept');", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir / "registry.db";
    ASSERT_EQ(std::system(("sqlite3 '" + path + "' \"" + c.sql + "\"").c_str()), 0);
    const std::string original = Contents(path);
    UseFreshStore(dir);
    CreateKeyAndWrite("MP3File", "/m.mp3");
    EXPECT_EQ(Raw("MP3File"), std::string("/m.mp3\0", 7)) << "the store works";
    auto copies = DamagedCopies(dir.path());
    ASSERT_EQ(copies.size(), c.kept_aside ? 1u : 0u);
    std::vector<std::string> problems = store_->Problems();
    if (c.kept_aside) {
      EXPECT_EQ(Contents(copies[0]), original) << "kept as it was";
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_NE(problems[0].find(copies[0].string()), std::string::npos) << problems[0];
    } else {
      EXPECT_TRUE(problems.empty());
      EXPECT_EQ(Capture("sqlite3 '" + path + "' 'SELECT text FROM notes'"), "kept\n");
    }
  }
}

TEST_F(SettingsStore, AnUnusableStoreReadsEmptyAndDropsWrites) {
  // A folder where the database file should be: it cannot be opened.
  std::filesystem::create_directories(DatabasePath());
  Reconnect();
  CreateKeyAndWrite("DefaultSet", "Yes");
  EXPECT_TRUE(ReadSetting(*store_, kSettingsRoot, kSettingsKeyPath, "DefaultSet").IsEmpty());
  EXPECT_TRUE(std::filesystem::is_directory(DatabasePath()));
  EXPECT_TRUE(DamagedCopies(dir_.path() / "halvorine").empty());
  ASSERT_EQ(store_->Problems().size(), 1u);
  EXPECT_NE(store_->Problems()[0].find("cannot be used"), std::string::npos);
}

TEST(SettingsStorePath, FollowsXdgConfigHome) {
  ::setenv("XDG_CONFIG_HOME", "/some/where", 1);
  EXPECT_EQ(platform::DefaultRegistryPath(), "/some/where/halvorine/registry.db");
  ::setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(platform::DefaultRegistryPath(), "/home/u/.config/halvorine/registry.db");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(platform::DefaultRegistryPath(), "/home/u/.config/halvorine/registry.db");
}

}  // namespace
}  // namespace halvorine::test
