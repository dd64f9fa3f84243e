#include "platform/WebBrowser.h"

#include "platform/windows/desktop/WinApplication.h"

#include <windows.h>
#include <shellapi.h>

namespace halvorine::platform {

void OpenWithDesktop(const std::string& address) {
  // The program's own addresses only; the user's default browser opens them,
  // with the settings dialog as the owner of anything the shell shows.
  ShellExecuteA(DialogWindow(), "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace halvorine::platform
