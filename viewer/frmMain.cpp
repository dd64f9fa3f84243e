#include "viewer/frmMain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>
#include <QThread>
#include <cstdlib>

#include "platform/Desktop.h"
#include "platform/linux/QtApplication.h"

namespace halvorine {

frmMain::frmMain() {
  setWindowTitle("Loading Halvorine...");
  setWindowIcon(QIcon(":/halvorine/icon16.png"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(281, 2);
}

void frmMain::Form_Load() {
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
  show();
  while (running_) {
    QCoreApplication::processEvents();
    QThread::msleep(16);
  }
  platform::TheDesktop().ShowCursor(true);
  platform::TheDesktop().SetScreenSaverActive(true);
  platform::EndProcess(0);
}

void frmMain::keyPressEvent(QKeyEvent*) { running_ = false; }

}  // namespace halvorine
