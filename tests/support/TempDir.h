#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#ifdef _WIN32
#include <windows.h>
#endif

namespace halvorine::test {

// A fresh folder in the system's temporary folder, only for this user,
// removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    // A new unique name from the system, then a folder in place of its file.
    char folder[MAX_PATH + 1] = {}, name[MAX_PATH + 1] = {};
    GetTempPathA(sizeof folder, folder);
    GetTempFileNameA(folder, "hvt", 0, name);
    DeleteFileA(name);
    CreateDirectoryA(name, nullptr);
    path_ = name;
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "halvorine-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
#endif
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace halvorine::test
