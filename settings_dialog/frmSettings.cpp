#include "settings_dialog/frmSettings.h"

#include <QIcon>

namespace halvorine {

frmSettings::frmSettings() {
  setWindowTitle("Halvorine Settings");
  setWindowIcon(QIcon(":/halvorine/icon16.png"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(782, 465);
}

}  // namespace halvorine
