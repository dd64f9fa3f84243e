#pragma once
// The import's follow-up question on Windows: a small modal dialog with a
// spin box of whole degrees, built from an in-memory template.
#include <windows.h>

#include <optional>
#include <string>

namespace halvorine {

// The degrees (1 to 360) the user gives, or nothing when cancelled.
std::optional<int> AskDegreesDialog(HWND owner, const std::string& question, const std::string& title, int guess);

}  // namespace halvorine
