#include "settings_dialog/modHTMLLink.h"

#include "platform/WebBrowser.h"

namespace halvorine {

void OpenWebAddress(const std::string& address) { platform::OpenInWebBrowser(address); }

}  // namespace halvorine
