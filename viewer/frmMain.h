#pragma once
// The full-screen viewer window.
#include <QWidget>

namespace halvorine {

class frmMain final : public QWidget {
 public:
  frmMain();
  // Shows the window and runs the viewer; ends the process.
  [[noreturn]] void Form_Load();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool running_ = true;
};

}  // namespace halvorine
