#pragma once
#include <functional>
#include <string>

namespace halvorine::platform {
// Opens a web address with the desktop's URL handler; the result is not looked at.
void OpenInWebBrowser(const std::string& address);
// Replaces the browser (tests); an empty function restores it.
void SetWebBrowserForTesting(std::function<void(const std::string&)> browser);

// The desktop's own URL handler, on each system's side of the platform.
void OpenWithDesktop(const std::string& address);
}  // namespace halvorine::platform
