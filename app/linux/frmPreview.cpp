#include "app/linux/frmPreview.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QWindow>

#include "platform/linux/desktop/X11Embedding.h"

namespace halvorine {

frmPreview::frmPreview() {
  setWindowTitle("Halvorine Preview");
  setWindowIcon(QIcon(":/halvorine/icon16.png"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  resize(152, 112);

  // One pixel wider and taller than the form; the picture is drawn unscaled
  // from its top-left corner and the rest stays white.
  auto* picture = new QLabel(this);
  picture->setObjectName("Picture1");
  picture->setGeometry(0, 0, 153, 113);
  picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture->setAutoFillBackground(true);
  picture->setPalette(white);
  picture->setPixmap(QPixmap(":/halvorine/Preview.jpg"));
}

bool frmPreview::ShowInside(std::uint32_t host) {
  // An id that names no window would leave a stray top-level window behind.
  std::optional<QSize> host_size = platform::X11WindowSize(host);
  if (!host_size) return false;
  winId();
  resize(platform::EmbedWindow(windowHandle(), host, *host_size));
  show();
  // When the host destroys its window, ours goes with it, and the program ends.
  platform::WatchForDestruction(windowHandle(), [] { QCoreApplication::exit(0); });
  return true;
}

}  // namespace halvorine
