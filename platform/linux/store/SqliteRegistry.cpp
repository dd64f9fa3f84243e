#include "platform/linux/store/SqliteRegistry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace halvorine::platform {
namespace {

constexpr int kBusyTimeoutMs = 10000;

bool IsPredefinedRoot(HKey key) { return key >= 0x80000000u && key <= 0x80000006u; }

// The path of `path` below the key at `base` ("" is the root itself).
std::string SubkeyPath(const std::string& base, const std::string& path) {
  if (base.empty()) return path;
  return path.empty() ? base : base + "\\" + path;
}

// A prepared statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  explicit operator bool() const { return stmt_ != nullptr; }
  Statement& Bind(int i, sqlite3_int64 v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& Bind(int i, const std::string& s) {
    sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int i, const void* data, int size) {
    // A zero-length blob, never NULL, so that "no data" is still a value.
    if (size == 0)
      sqlite3_bind_zeroblob(stmt_, i, 0);
    else
      sqlite3_bind_blob(stmt_, i, data, size, SQLITE_TRANSIENT);
    return *this;
  }
  int Step() { return sqlite3_step(stmt_); }
  sqlite3_stmt* get() { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

enum class Health { kOk, kDamaged, kUnusable };
enum class Access { kReadWrite, kReadOnly, kImmutable };

// The columns our two tables have, in order.
const char* const kKeyColumns = "root,path";
const char* const kValueColumns = "root,path,name,type,data";

// "" when the table does not exist, else its column names joined by commas.
std::string ColumnsOf(sqlite3* db, const char* table) {
  Statement info(db, (std::string("PRAGMA table_info(") + table + ")").c_str());
  std::string columns;
  while (info && info.Step() == SQLITE_ROW) {
    if (!columns.empty()) columns += ',';
    const unsigned char* name = sqlite3_column_text(info.get(), 1);
    columns += name ? reinterpret_cast<const char*>(name) : "";
  }
  return columns;
}

// The path as a "file:" URI: characters that mean something in a URI are
// escaped, so the path stays a file name.
std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      uri += hex;
    } else {
      uri += c;
    }
  }
  return uri;
}

// Opens the file and makes sure it is a healthy store: the file a database,
// undamaged, and our tables, where they exist, of the shape we made them.
// Read-only stores are read as they are.
Health OpenStore(const std::string& path, Access access, sqlite3** out) {
  *out = nullptr;
  sqlite3* db = nullptr;
  const char* query = access == Access::kReadOnly ? "?mode=ro" : access == Access::kImmutable ? "?mode=ro&immutable=1" : "";
  const int flags = SQLITE_OPEN_URI |
                    (access == Access::kReadWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY);
  const std::string uri = FileUri(path) + query;
  if (sqlite3_open_v2(uri.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return Health::kUnusable;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 0);

  Health health = Health::kOk;
  {
    Statement check(db, "PRAGMA quick_check");
    int rc = check ? check.Step() : sqlite3_errcode(db);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(check.get(), 0);
      if (!text || std::strcmp(reinterpret_cast<const char*>(text), "ok") != 0)
        health = Health::kDamaged;
    } else if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
      health = Health::kDamaged;
    } else {
      health = Health::kUnusable;
    }
  }
  if (health == Health::kOk) {
    // Tables of our names but another shape: not a store of ours.
    std::string keys = ColumnsOf(db, "registry_keys"), values = ColumnsOf(db, "registry_values");
    if ((!keys.empty() && keys != kKeyColumns) || (!values.empty() && values != kValueColumns))
      health = Health::kDamaged;
  }
  if (health == Health::kOk && access == Access::kReadWrite) {
    // WAL lets readers go on while another instance writes.
    Exec(db, "PRAGMA journal_mode=WAL");
    bool ok = Exec(db, "BEGIN IMMEDIATE") &&
              Exec(db,
                   "CREATE TABLE IF NOT EXISTS registry_keys("
                   " root INTEGER NOT NULL, path TEXT NOT NULL COLLATE NOCASE,"
                   " PRIMARY KEY(root, path));"
                   "CREATE TABLE IF NOT EXISTS registry_values("
                   " root INTEGER NOT NULL, path TEXT NOT NULL COLLATE NOCASE,"
                   " name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL,"
                   " data BLOB NOT NULL, PRIMARY KEY(root, path, name));") &&
              Exec(db, "COMMIT");
    if (!ok) {
      int rc = sqlite3_errcode(db);
      Exec(db, "ROLLBACK");
      health = (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) ? Health::kDamaged : Health::kUnusable;
    }
  }
  if (health != Health::kOk) {
    sqlite3_close(db);
    return health;
  }
  *out = db;
  return health;
}

std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Keeps a damaged store aside under a new name (never deleting it) so that a
// fresh one can take its place, and says what it did. Runs under a lock file
// so that two instances finding the same damage do not both move files.
std::string KeepDamagedStoreAside(const std::string& path) {
  std::string message;
  std::string lock_path = path + ".lock";
  int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  sqlite3* db = nullptr;
  // Another instance may have replaced it while we waited for the lock.
  if (OpenStore(path, Access::kReadWrite, &db) == Health::kDamaged) {
    std::string aside = path + ".damaged-" + TimeStamp() + "-" + std::to_string(::getpid());
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
      for (const char* suffix : {"-wal", "-shm"}) {
        std::string extra = path + suffix;
        if (::access(extra.c_str(), F_OK) == 0) std::rename(extra.c_str(), (aside + suffix).c_str());
      }
      message = "The settings store " + path + " was damaged or not a store of ours; it has been kept as " +
                aside + " and a new one started.";
    }
  }
  sqlite3_close(db);
  if (lock >= 0) ::close(lock);
  return message;
}

}  // namespace

std::string DefaultRegistryPath() {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && home[0] ? home : "/") / ".config";
  }
  return (base / "halvorine" / "registry.db").string();
}

SqliteRegistry::SqliteRegistry(std::string database_path) : path_(std::move(database_path)) {}

SqliteRegistry::~SqliteRegistry() { sqlite3_close(db_); }

bool SqliteRegistry::Connect() {
  if (db_) return true;
  if (connect_tried_) return false;
  connect_tried_ = true;
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path_).parent_path();
  if (!parent.empty() && !std::filesystem::exists(parent, ec)) {
    std::filesystem::create_directories(parent, ec);
    ::chmod(parent.c_str(), 0700);
  }
  Health health = OpenStore(path_, Access::kReadWrite, &db_);
  if (health == Health::kDamaged) {
    std::string kept = KeepDamagedStoreAside(path_);
    if (!kept.empty()) Report(kept);
    health = OpenStore(path_, Access::kReadWrite, &db_);
  }
  if (health == Health::kUnusable && std::filesystem::is_regular_file(path_, ec)) {
    // A store we may not change (a locked-down or shared account): read it
    // as it is; a store in write-ahead mode whose folder is read-only can
    // only be read as unchanging.
    health = OpenStore(path_, Access::kReadOnly, &db_);
    if (health == Health::kUnusable) health = OpenStore(path_, Access::kImmutable, &db_);
    if (health == Health::kOk) {
      read_only_ = true;
      Report("The settings store " + path_ + " can only be read; changed settings are not kept.");
    }
  }
  if (health != Health::kOk) {
    Report("The settings store " + path_ + " cannot be used; settings are not kept.");
    db_ = nullptr;
  }
  return db_ != nullptr;
}

void SqliteRegistry::Report(const std::string& problem) {
  // Said on standard error at once; the settings dialog shows them too.
  std::fprintf(stderr, "Halvorine: %s\n", problem.c_str());
  problems_.push_back(problem);
}

std::vector<std::string> SqliteRegistry::Problems() {
  Connect();
  return problems_;
}

bool SqliteRegistry::Resolve(HKey key, KeyRef* out) const {
  if (IsPredefinedRoot(key)) {
    *out = {key, ""};
    return true;
  }
  auto it = open_keys_.find(key);
  if (it == open_keys_.end()) return false;
  *out = it->second;
  return true;
}

HKey SqliteRegistry::NewHandle(HKey root, const std::string& path) {
  HKey handle = next_handle_;
  next_handle_ += 4;
  open_keys_[handle] = {root, path};
  return handle;
}

RegStatus SqliteRegistry::OpenKey(HKey root, const std::string& path, HKey* key) {
  KeyRef base;
  if (!Resolve(root, &base)) return kErrorInvalidHandle;
  std::string full = SubkeyPath(base.path, path);
  if (full.empty()) {
    *key = NewHandle(base.root, full);
    return kErrorSuccess;
  }
  if (!Connect()) return kErrorRegistryIo;
  Statement find(db_, "SELECT 1 FROM registry_keys WHERE root = ?1 AND path = ?2");
  if (!find) return kErrorRegistryIo;
  int rc = find.Bind(1, static_cast<sqlite3_int64>(base.root)).Bind(2, full).Step();
  if (rc == SQLITE_DONE) return kErrorFileNotFound;
  if (rc != SQLITE_ROW) return kErrorRegistryIo;
  *key = NewHandle(base.root, full);
  return kErrorSuccess;
}

RegStatus SqliteRegistry::CreateKey(HKey root, const std::string& path, HKey* key) {
  KeyRef base;
  if (!Resolve(root, &base)) return kErrorInvalidHandle;
  std::string full = SubkeyPath(base.path, path);
  if (!full.empty()) {
    if (!Connect()) return kErrorRegistryIo;
    if (read_only_) return kErrorAccessDenied;
    if (!Exec(db_, "BEGIN IMMEDIATE")) return kErrorRegistryIo;
    // Every missing part of the path: "A", "A\B", "A\B\C".
    bool ok = true;
    for (std::size_t end = 0; ok && end != std::string::npos;) {
      end = full.find('\\', end + 1);
      std::string part = full.substr(0, end);
      Statement insert(db_, "INSERT OR IGNORE INTO registry_keys(root, path) VALUES(?1, ?2)");
      ok = insert && insert.Bind(1, static_cast<sqlite3_int64>(base.root)).Bind(2, part).Step() ==
                         SQLITE_DONE;
    }
    if (!ok || !Exec(db_, "COMMIT")) {
      Exec(db_, "ROLLBACK");
      return kErrorRegistryIo;
    }
  }
  *key = NewHandle(base.root, full);
  return kErrorSuccess;
}

RegStatus SqliteRegistry::QueryValue(HKey key, const std::string& name, std::int32_t* type,
                                     std::uint8_t* data, std::uint32_t* size) {
  KeyRef ref;
  if (!Resolve(key, &ref)) return kErrorInvalidHandle;
  if (!Connect()) return kErrorRegistryIo;
  Statement select(db_,
                   "SELECT type, data FROM registry_values WHERE root = ?1 AND path = ?2 AND "
                   "name = ?3");
  if (!select) return kErrorRegistryIo;
  int rc = select.Bind(1, static_cast<sqlite3_int64>(ref.root)).Bind(2, ref.path).Bind(3, name).Step();
  if (rc == SQLITE_DONE) return kErrorFileNotFound;
  if (rc != SQLITE_ROW) return kErrorRegistryIo;
  std::int32_t stored_type = sqlite3_column_int(select.get(), 0);
  const void* blob = sqlite3_column_blob(select.get(), 1);
  auto stored_size = static_cast<std::uint32_t>(sqlite3_column_bytes(select.get(), 1));
  if (type) *type = stored_type;
  if (!size) return data ? kErrorInvalidParameter : kErrorSuccess;
  if (!data) {
    *size = stored_size;
    return kErrorSuccess;
  }
  if (*size < stored_size) {
    *size = stored_size;
    return kErrorMoreData;
  }
  if (stored_size) std::memcpy(data, blob, stored_size);
  *size = stored_size;
  return kErrorSuccess;
}

RegStatus SqliteRegistry::SetValue(HKey key, const std::string& name, std::int32_t type,
                                   const std::uint8_t* data, std::uint32_t size) {
  KeyRef ref;
  if (!Resolve(key, &ref)) return kErrorInvalidHandle;
  if (size && !data) return kErrorInvalidParameter;
  if (!Connect()) return kErrorRegistryIo;
  if (read_only_) return kErrorAccessDenied;
  // One statement: the value is written only while its key exists.
  Statement upsert(db_,
                   "INSERT INTO registry_values(root, path, name, type, data)"
                   " SELECT ?1, ?2, ?3, ?4, ?5 WHERE ?2 = '' OR EXISTS("
                   "  SELECT 1 FROM registry_keys WHERE root = ?1 AND path = ?2)"
                   " ON CONFLICT(root, path, name) DO UPDATE SET type = excluded.type,"
                   " data = excluded.data");
  if (!upsert) return kErrorRegistryIo;
  upsert.Bind(1, static_cast<sqlite3_int64>(ref.root)).Bind(2, ref.path).Bind(3, name).Bind(4, type);
  upsert.BindBlob(5, data, static_cast<int>(size));
  if (upsert.Step() != SQLITE_DONE) return kErrorRegistryIo;
  return sqlite3_changes(db_) ? kErrorSuccess : kErrorFileNotFound;
}

RegStatus SqliteRegistry::CloseKey(HKey key) {
  if (IsPredefinedRoot(key)) return kErrorSuccess;
  return open_keys_.erase(key) ? kErrorSuccess : kErrorInvalidHandle;
}

}  // namespace halvorine::platform
