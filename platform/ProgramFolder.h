#pragma once
#include <string>

namespace halvorine::platform {

// What separates a folder from the name of a file in it, on this system.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The folder that holds the running program file, without a trailing separator.
std::string ProgramFolder();
// True only for an existing ordinary file (not a folder, not a hidden file).
bool FileExists(const std::string& path);

// Writes a file that must not be there yet (never overwriting one).
enum class NewFile { kMade, kExists, kFailed };
NewFile WriteNewFile(const std::string& path, const std::string& bytes);

// Where the panoramas the user imports are kept: on Linux
// $XDG_DATA_HOME/halvorine/panoramas (~/.local/share when unset), on
// Windows the user's local application data.
std::string UserPanoramaFolder();

}  // namespace halvorine::platform
