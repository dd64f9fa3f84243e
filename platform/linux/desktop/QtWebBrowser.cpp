#include <QDesktopServices>
#include <QUrl>

#include "platform/WebBrowser.h"

namespace halvorine::platform {

void OpenWithDesktop(const std::string& address) {
  // Through xdg-open (or $BROWSER where there is none); without a browser nothing happens.
  QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

}  // namespace halvorine::platform
