#pragma once
// The dialog's two web links. Their addresses are fixed in the program.
#include <string>

#include "platform/Desktop.h"

namespace halvorine {

inline constexpr const char* kMusicSiteHost = "freemusicarchive.org";
inline constexpr const char* kMusicSiteAddress = "http://freemusicarchive.org";
inline constexpr const char* kHelpAddress = "http://www.orrindale.com/MirelloHelp.htm";

// Hands an address to the desktop's web browser; nothing is reported back.
void OpenWebAddress(platform::Desktop& desktop, const std::string& address);

}  // namespace halvorine
