#pragma once
// The settings dialog.
#include <QDialog>

namespace halvorine {

class frmSettings final : public QDialog {
 public:
  frmSettings();
};

}  // namespace halvorine
