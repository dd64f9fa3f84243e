#pragma once
// Screen-saver activation, pointer, screen size, monitors and the web
// browser on the Windows desktop.
#include "platform/Desktop.h"

namespace halvorine::platform {

class WinDesktop : public Desktop {
 public:
  void SetScreenSaverActive(bool active) override;
  void ShowCursor(bool show) override;
  void SetCursorPos(int x, int y) override;
  double ScreenWidthTwips() override;
  double ScreenHeightTwips() override;
  std::vector<PixelRect> Monitors() override;
  void OpenWebAddress(const std::string& address) override;
};

}  // namespace halvorine::platform
