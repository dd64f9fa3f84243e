#pragma once
// The preview: a still picture shown inside a window of the program that
// asked for it (the display settings' preview pane).
#include <QWidget>
#include <cstdint>

namespace halvorine {

class frmPreview final : public QWidget {
 public:
  frmPreview();
  // Makes the preview a child of `host`, sized to the host's client area,
  // and shows it. Returns false, showing nothing, when `host` is not a window.
  bool ShowInside(std::uint32_t host);
};

}  // namespace halvorine
