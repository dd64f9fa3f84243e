#include <windows.h>
#include <shellapi.h>

#include "platform/WebBrowser.h"

namespace halvorine::platform {
namespace {
std::function<void(const std::string&)>& Override() {
  static std::function<void(const std::string&)> browser;
  return browser;
}
}  // namespace

void OpenInWebBrowser(const std::string& address) {
  if (Override()) {
    Override()(address);
    return;
  }
  // The program's own addresses only; the user's default browser opens them.
  ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void SetWebBrowserForTesting(std::function<void(const std::string&)> browser) { Override() = std::move(browser); }

}  // namespace halvorine::platform
