#include <QDesktopServices>
#include <QUrl>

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
  // Through xdg-open (or $BROWSER where there is none); without a browser nothing happens.
  QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

void SetWebBrowserForTesting(std::function<void(const std::string&)> browser) { Override() = std::move(browser); }

}  // namespace halvorine::platform
