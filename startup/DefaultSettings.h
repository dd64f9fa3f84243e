#pragma once
#include <string>

#include "platform/Registry.h"

namespace halvorine {

// Writes the paths of the four default panoramas and the default music file
// that lie in the program folder, then DefaultSet "Yes".
void WriteDefaultSettings(platform::Registry& store, const std::string& program_folder);

}  // namespace halvorine
