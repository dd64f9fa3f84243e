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

}  // namespace halvorine::platform
