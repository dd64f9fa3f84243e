#include "platform/windows/desktop/WinFiles.h"
#include "platform/windows/desktop/VersionResource.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

namespace halvorine::platform {

std::string ProgramFile() {
  std::vector<char> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) return std::string(name.data(), length);
    name.resize(name.size() * 2);
  }
}

std::string WinFiles::ProgramFolder() {
  const std::string path = ProgramFile();
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool WinFiles::FileExists(const std::string& path) {
  if (path.empty()) return false;
  // As the system's own file listing counts them: no folders, and hidden
  // and system files do not show.
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

NewFile WinFiles::WriteNewFile(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_EXISTS ? NewFile::kExists : NewFile::kFailed;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  if (!ok) DeleteFileA(path.c_str());
  return ok ? NewFile::kMade : NewFile::kFailed;
}

std::string WinFiles::UserPanoramaFolder() {
  const char* local = std::getenv("LOCALAPPDATA");
  std::string base = local && *local ? local : ProgramFolder();
  return base + "\\Halvorine\\Panoramas";
}

}  // namespace halvorine::platform
