#pragma once
class QApplication;

namespace halvorine::platform {

// Keeps the program's arguments for the application object.
void SetApplicationArguments(int argc, char** argv);
// The application object, created when a window is first needed. Without a
// display to open windows on, says so on standard error and exits with 1:
// Qt itself would abort.
QApplication& EnsureApplication();
// Closes every window and ends the application object, before the program returns.
void DestroyApplication();
// Ends the process with this status, windows and application object first.
[[noreturn]] void EndProcess(int exit_code);

}  // namespace halvorine::platform
