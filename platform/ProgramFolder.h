#pragma once
#include <string>

namespace halvorine::platform {

// The folder that holds the running program file, without a trailing "/".
std::string ProgramFolder();

// True only for an existing ordinary file (not a folder, not a hidden file).
bool FileExists(const std::string& path);

}  // namespace halvorine::platform
