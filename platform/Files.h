#pragma once
// The file services the program needs of its system: where the program and
// the user's panoramas live, whether a file is there, and writing a new file.
#include <string>

namespace halvorine::platform {

// What separates a folder from the name of a file in it, on this system.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

enum class NewFile { kMade, kExists, kFailed };

class Files {
 public:
  virtual ~Files() = default;
  // The folder that holds the running program file, without a trailing separator.
  virtual std::string ProgramFolder() = 0;
  // True only for an existing ordinary file (not a folder, not a hidden file).
  virtual bool FileExists(const std::string& path) = 0;
  // Writes a file that must not be there yet (never overwriting one).
  virtual NewFile WriteNewFile(const std::string& path, const std::string& bytes) = 0;
  // Where the panoramas the user imports are kept: on Linux
  // $XDG_DATA_HOME/halvorine/panoramas (~/.local/share when unset), on
  // Windows the user's local application data.
  virtual std::string UserPanoramaFolder() = 0;
};

}  // namespace halvorine::platform
