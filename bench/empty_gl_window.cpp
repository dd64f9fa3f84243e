// The yardstick for the start benchmark: an empty full-screen Qt window
// with an OpenGL context that clears itself once and waits to be killed.
#include <QGuiApplication>
#include <QOpenGLFunctions>
#include <QOpenGLWindow>
#include <QScreen>

namespace {

class EmptyWindow final : public QOpenGLWindow {
 protected:
  void paintGL() override {
    QOpenGLFunctions* f = context()->functions();
    f->glClearColor(0.1f, 0.4f, 0.2f, 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  EmptyWindow window;
  // Without a window manager a plain full-screen request leaves the window at 0 x 0.
  window.setGeometry(QGuiApplication::primaryScreen()->geometry());
  window.showFullScreen();
  return QGuiApplication::exec();
}
