#include "settings_dialog/modHTMLLink.h"

namespace halvorine {

void OpenWebAddress(platform::Desktop& desktop, const std::string& address) { desktop.OpenWebAddress(address); }

}  // namespace halvorine
