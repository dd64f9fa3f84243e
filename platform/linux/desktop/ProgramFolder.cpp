#include "platform/ProgramFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace halvorine::platform {

std::string ProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  std::string folder = exe.parent_path().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  std::string name = std::filesystem::path(path).filename().string();
  if (!name.empty() && name[0] == '.') return false;  // hidden files do not count
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace halvorine::platform
