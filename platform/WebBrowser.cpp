#include "platform/WebBrowser.h"

namespace halvorine::platform {
namespace {
std::function<void(const std::string&)>& Override() {
  static std::function<void(const std::string&)> browser;
  return browser;
}
}  // namespace

void OpenInWebBrowser(const std::string& address) {
  if (Override())
    Override()(address);
  else
    OpenWithDesktop(address);
}

void SetWebBrowserForTesting(std::function<void(const std::string&)> browser) { Override() = std::move(browser); }

}  // namespace halvorine::platform
