#pragma once
// The registry kept in one SQLite database file. Each row holds root, key
// path, value name, value type and the raw data bytes; paths and names
// compare without regard to ASCII case, as the registry's do.
#include <map>
#include <string>
#include <vector>

#include "platform/Registry.h"

struct sqlite3;

namespace halvorine::platform {

class SqliteRegistry final : public Registry {
 public:
  explicit SqliteRegistry(std::string database_path);
  ~SqliteRegistry() override;
  SqliteRegistry(const SqliteRegistry&) = delete;
  SqliteRegistry& operator=(const SqliteRegistry&) = delete;

  RegStatus OpenKey(HKey root, const std::string& path, HKey* key) override;
  RegStatus CreateKey(HKey root, const std::string& path, HKey* key) override;
  RegStatus QueryValue(HKey key, const std::string& name, std::int32_t* type, std::uint8_t* data,
                       std::uint32_t* size) override;
  RegStatus SetValue(HKey key, const std::string& name, std::int32_t type,
                     const std::uint8_t* data, std::uint32_t size) override;
  RegStatus CloseKey(HKey key) override;
  std::vector<std::string> Problems() override;

  const std::string& database_path() const { return path_; }

 private:
  struct KeyRef {
    HKey root;
    std::string path;
  };
  bool Connect();
  void Report(const std::string& problem);
  bool Resolve(HKey key, KeyRef* out) const;
  HKey NewHandle(HKey root, const std::string& path);

  std::string path_;
  sqlite3* db_ = nullptr;
  bool connect_tried_ = false;
  bool read_only_ = false;
  std::vector<std::string> problems_;
  std::map<HKey, KeyRef> open_keys_;
  HKey next_handle_ = 0x100;
};

// $XDG_CONFIG_HOME/halvorine/registry.db, or ~/.config/... when the variable
// is unset, empty or not an absolute path.
std::string DefaultRegistryPath();

}  // namespace halvorine::platform
