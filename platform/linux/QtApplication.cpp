#include "platform/linux/QtApplication.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace halvorine::platform {
namespace {
int g_argc = 0;
char** g_argv = nullptr;
// Ended by DestroyApplication, never by a static destructor: at exit Qt's
// own statics may be gone already.
QApplication* g_application = nullptr;

bool DisplayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0) return true;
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
    if (!DisplayAvailable()) {
      std::fprintf(stderr, "Halvorine: no display to show windows on (DISPLAY is not set).\n");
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
    g_application = new QApplication(g_argc, g_argv);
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
