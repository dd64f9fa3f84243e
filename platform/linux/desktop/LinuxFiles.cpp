#include "platform/linux/desktop/LinuxFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace halvorine::platform {

std::string LinuxFiles::ProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  std::string folder = exe.parent_path().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool LinuxFiles::FileExists(const std::string& path) {
  if (path.empty()) return false;
  std::string name = std::filesystem::path(path).filename().string();
  if (!name.empty() && name[0] == '.') return false;  // hidden files do not count
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

NewFile LinuxFiles::WriteNewFile(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno == EEXIST ? NewFile::kExists : NewFile::kFailed;
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool ok = written == bytes.size() && ::close(fd) == 0;
  if (!ok) ::unlink(path.c_str());
  return ok ? NewFile::kMade : NewFile::kFailed;
}

std::string LinuxFiles::UserPanoramaFolder() {
  // XDG: an unset, empty or relative XDG_DATA_HOME counts as unset.
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.local/share";
  }
  return base + "/halvorine/panoramas";
}

}  // namespace halvorine::platform
