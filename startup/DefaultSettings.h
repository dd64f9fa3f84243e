#pragma once
#include <string>

namespace halvorine {

// Writes the paths of the four default panoramas and the default music file
// that lie in the program folder, then DefaultSet "Yes".
void WriteDefaultSettings(const std::string& program_folder);

}  // namespace halvorine
