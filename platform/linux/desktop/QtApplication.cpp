#include "platform/linux/desktop/QtApplication.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace halvorine::platform {
namespace {
int g_argc = 0;
char** g_argv = nullptr;
// Ended by DestroyApplication, never by a static destructor: at exit Qt's
// own statics may be gone already.
QApplication* g_application = nullptr;

// The platform Qt is asked for: the user's explicit choice, or else X11.
// This is an X11 program (on a Wayland desktop it runs under XWayland): on
// Qt's Wayland platform, embedding, the X screen saver and full-screen
// placement would not work.
std::string ChosenPlatform() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return platform && *platform ? platform : "xcb";
}

bool DisplayAvailable(const std::string& platform) {
  if (platform.compare(0, 3, "xcb") != 0) return true;
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}
}  // namespace

void SetApplicationArguments(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
}

QApplication& EnsureApplication() {
  if (!g_application) {
    const std::string platform = ChosenPlatform();
    if (!DisplayAvailable(platform)) {
      std::fprintf(stderr,
                   "Halvorine: no X display to show windows on (DISPLAY is not set); "
                   "on a Wayland desktop it needs XWayland.\n");
      std::exit(1);
    }
    static char program_name[] = "Tavrin.scr";
    static char* fallback_argv[] = {program_name, nullptr};
    if (!g_argv) {
      g_argc = 1;
      g_argv = fallback_argv;
    }
    QCoreApplication::setApplicationName("Halvorine");
    QCoreApplication::setOrganizationName("Orrindale");
    // Asked for through the environment only while Qt starts: programs we
    // start (the web browser) keep the user's own choice.
    const char* user_choice = std::getenv("QT_QPA_PLATFORM");
    std::string saved = user_choice ? user_choice : "";
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    g_application = new QApplication(g_argc, g_argv);
    if (user_choice) ::setenv("QT_QPA_PLATFORM", saved.c_str(), 1);
    else ::unsetenv("QT_QPA_PLATFORM");
  }
  return *g_application;
}

void DestroyApplication() {
  if (!g_application) return;
  for (QWidget* widget : QApplication::topLevelWidgets()) widget->deleteLater();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Left are windows that stand for other programs' windows (an embedding host).
  for (QWindow* window : QGuiApplication::topLevelWindows())
    if (window->type() == Qt::ForeignWindow) delete window;
  delete g_application;
  g_application = nullptr;
}

void EndProcess(int exit_code) {
  DestroyApplication();
  std::exit(exit_code);
}

}  // namespace halvorine::platform
